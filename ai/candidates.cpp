#include "ai/candidates.h"

#include <cassert>
#include <cmath>

#include "ai/hit_aim.h"
#include "rules/rules.h"
#include "rules/sheet.h"

namespace ai {

namespace {

// Spacing of the draw grid over the house, and of the guard grid in front.
constexpr double kHouseSpacing = 0.3;
constexpr double kGuardSpacingX = 0.4;
constexpr double kGuardSpacingY = 0.6;
// The guard zone covered: from just in front of the house to this far in
// front of the tee, and this far either side of the centre line.
constexpr double kGuardFarthest = 5.5;
constexpr double kGuardHalfWidth = 1.2;
// A freeze rests this far in front of the stone's centre (two radii and a
// hair); a come-around this far behind.
constexpr double kFreezeGap = 2.0 * rules::sheet::kStoneRadius + 0.01;
constexpr double kComeAroundDepths[] = {0.45, 0.9};
// A tap moves the stone about this far; a hit and roll strikes this far off
// centre.
constexpr double kTapBeyond[] = {0.6, 1.5};
constexpr double kRollSides[] = {-0.18, -0.09, 0.09, 0.18};
// Heavy hits rest this far behind the stone with nothing in the way (about
// 2.9 and 3.4 m/s), struck this far off centre. At such weights the line
// barely curls and the error moves it by centimetres at the house.
constexpr double kHeavyBeyond[] = {30.0, 55.0};
constexpr double kHeavySides[] = {-0.22, -0.11, 0.0, 0.11, 0.22};
// On the hammer's last stone, where a sample is one simulation and the end
// is decided, heavy lines sweep the house: every kSweepSpacing across the
// sheet where the path crosses the tee line, at these distances behind it
// (about 3.3 and 4.0 m/s). Each is nearly the same shot under the error.
constexpr double kSweepSpacing = 0.06;
constexpr double kSweepHalfWidth = 2.1;
constexpr double kSweepBeyond[] = {45.0, 90.0};
// A throw-away rests here, well short of the far hog line.
constexpr double kThrowAwayY = 20.0;

ShotTarget At(double x, double y, uint8_t curl) {
  return ShotTarget{static_cast<float>(x), static_cast<float>(y), curl};
}

// Draws: a grid over the house (centres within the house).
void AddDraws(uint8_t curl, std::vector<Candidate>& out) {
  const int steps =
      static_cast<int>(std::floor(std::sqrt(rules::sheet::kInHouseLimit) / kHouseSpacing));
  for (int j = -steps; j <= steps; ++j)
    for (int i = -steps; i <= steps; ++i) {
      const double dx = i * kHouseSpacing, dy = j * kHouseSpacing;
      if (dx * dx + dy * dy < rules::sheet::kInHouseLimit)
        out.push_back(
            {At(rules::sheet::kTeeX + dx, rules::sheet::kTeeY + dy, curl), ShotKind::kDraw});
    }
}

// Guards: a grid in front of the house.
void AddGuards(uint8_t curl, std::vector<Candidate>& out) {
  const double house = std::sqrt(rules::sheet::kInHouseLimit);
  for (double y = rules::sheet::kTeeY + house + 0.2; y <= rules::sheet::kTeeY + kGuardFarthest;
       y += kGuardSpacingY)
    for (double x = -kGuardHalfWidth; x <= kGuardHalfWidth + 1e-9; x += kGuardSpacingX)
      out.push_back({At(rules::sheet::kTeeX + x, y, curl), ShotKind::kGuard});
}

// At a stone in play, whoever's: freezes, come-arounds and hits at several
// weights, up to full weight.
void AddShotsAt(StonePosition s, uint8_t curl, std::vector<Candidate>& out) {
  out.push_back({At(s.x, s.y + kFreezeGap, curl), ShotKind::kFreeze});
  for (const double depth : kComeAroundDepths)
    out.push_back({At(s.x, s.y - depth, curl), ShotKind::kComeAround});
  for (const double beyond : kTapBeyond)
    out.push_back({HitTarget(s, beyond, 0.0, curl), ShotKind::kTap});
  const double takeout = TakeoutBeyond(s);
  out.push_back({HitTarget(s, takeout, 0.0, curl), ShotKind::kHitAndStay});
  for (const double side : kRollSides)
    out.push_back({HitTarget(s, takeout, side, curl), ShotKind::kHitAndRoll});
  for (const double beyond : kHeavyBeyond)
    for (const double side : kHeavySides)
      out.push_back({HitTarget(s, beyond, side, curl), ShotKind::kHeavyHit});
}

// The last stone's heavy lines across the whole house.
void AddLastStoneSweep(std::vector<Candidate>& out) {
  for (const uint8_t curl : {uint8_t{0}, uint8_t{1}})
    for (const double beyond : kSweepBeyond)
      for (double x = -kSweepHalfWidth; x <= kSweepHalfWidth + 1e-9; x += kSweepSpacing)
        out.push_back({HitTarget(rules::sheet::kTee, beyond, x, curl), ShotKind::kHeavyHit});
}

}  // namespace

std::string_view ShotKindName(ShotKind kind) {
  switch (kind) {
    case ShotKind::kDraw:
      return "draw";
    case ShotKind::kGuard:
      return "guard";
    case ShotKind::kFreeze:
      return "freeze";
    case ShotKind::kComeAround:
      return "come-around";
    case ShotKind::kTap:
      return "tap";
    case ShotKind::kHitAndStay:
      return "hit and stay";
    case ShotKind::kHitAndRoll:
      return "hit and roll";
    case ShotKind::kHeavyHit:
      return "heavy hit";
    case ShotKind::kThrowAway:
      return "throw-away";
    case ShotKind::kBestNow:
      return "best now";
  }
  return "draw";
}

std::vector<Candidate> GenerateCandidates(const GameState& state, rules::RuleSet rules) {
  assert(state.shot_num >= rules::FirstDeliveredStone(rules) &&
         state.shot_num <= rules::LastDeliveredStone(rules));
  std::vector<Candidate> out;
  for (const uint8_t curl : {uint8_t{0}, uint8_t{1}}) {
    // Step 1. Draws.
    AddDraws(curl, out);
    // Step 2. Guards.
    AddGuards(curl, out);
    // Step 3. Shots at every stone in play.
    for (int i = 0; i < state.shot_num; ++i)
      if (!rules::sheet::IsOutOfPlay(state.stones[i])) AddShotsAt(state.stones[i], curl, out);
  }
  // Step 4. The last stone: heavy lines across the whole house.
  if (state.shot_num == rules::LastDeliveredStone(rules)) AddLastStoneSweep(out);
  // Step 5. A shot that changes nothing, for when every other one hurts.
  out.push_back({At(rules::sheet::kTeeX, kThrowAwayY, 0), ShotKind::kThrowAway});
  return out;
}

}  // namespace ai
