#include "tactics/greedy_shot.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "rules/rules.h"
#include "rules/sheet.h"
#include "tactics/path_offset.h"

namespace tactics {

namespace {

using rules::Team;

// The grid's spacing over the house; how far beyond an opponent stone the
// rest points of a raise (or tap back) and of a takeout lie, and how far short
// of it a guard (metres, along the sheet).
constexpr double kGridSpacing = 0.3;
constexpr double kRaise = 1.0;
constexpr double kTakeout = 3.5;
constexpr double kShort = 1.5;
// Targets at each opponent stone, for each curl: at, beyond for a raise,
// beyond for a takeout, short.
constexpr size_t kTargetsPerStone = 4;

// A rest point far short of the far hog line: the stone is removed without
// reaching any stone in play, so it cannot void.
constexpr ShotTarget kThrowAway = {static_cast<float>(rules::sheet::kTeeX), 20.0f, 0};

// Which team is which does not matter to the score's sign: take B as the
// hammer team and find the thrower from the stone's index.
constexpr Team kHammer = Team::kB;

int SignedScore(const GameState& after, Team thrower) {
  const rules::EndScore end = rules::ScoreEnd(after, kHammer);
  if (!end.scorer) return 0;
  return *end.scorer == thrower ? end.points : -end.points;
}

float NearestOwnStone(const GameState& after, Team thrower) {
  float nearest = INFINITY;
  for (int i = 0; i < rules::kStonesPerEnd; ++i)
    if (rules::ThrowerOf(i, kHammer) == thrower && !rules::sheet::IsOutOfPlay(after.stones[i]))
      nearest = std::fmin(nearest, rules::sheet::SquaredTeeDistance(after.stones[i]));
  return nearest;
}

ShotTarget Target(double x, double y, uint8_t curl) {
  return ShotTarget{static_cast<float>(x), static_cast<float>(y), curl};
}

// The offsets of the raise and the takeout by curl, computed once.
struct HitAims {
  double raise[2];
  double takeout[2];
};

const HitAims& Aims() {
  static const HitAims aims = {{MeasurePathOffset(kRaise, 0), MeasurePathOffset(kRaise, 1)},
                               {MeasurePathOffset(kTakeout, 0), MeasurePathOffset(kTakeout, 1)}};
  return aims;
}

}  // namespace

bool PlayTarget(const GameState& before, ShotTarget target, GreedyChoice& result) {
  ShotVelocity velocity{};
  CreateShot(target, &velocity);
  GameState after = before;
  if (Simulation(&after, velocity, 0.0f, 0, -1) < 0) return false;
  const Team thrower = rules::ThrowerOf(before.shot_num, kHammer);
  result.target = target;
  result.velocity = velocity;
  result.after = after;
  result.score = SignedScore(after, thrower);
  result.own_distance = NearestOwnStone(after, thrower);
  return true;
}

bool Prefer(const GreedyChoice& a, const GreedyChoice& b) {
  return a.score > b.score || (a.score == b.score && a.own_distance < b.own_distance);
}

std::vector<ShotTarget> GreedyTargets(const GameState& state) {
  std::vector<ShotTarget> targets;
  for (const uint8_t curl : {uint8_t{0}, uint8_t{1}}) {
    // Step 1. The grid: points whose stone would lie in the house.
    const int steps =
        static_cast<int>(std::floor(std::sqrt(rules::sheet::kInHouseLimit) / kGridSpacing));
    for (int j = -steps; j <= steps; ++j)
      for (int i = -steps; i <= steps; ++i) {
        const double dx = i * kGridSpacing, dy = j * kGridSpacing;
        if (dx * dx + dy * dy < rules::sheet::kInHouseLimit)
          targets.push_back(Target(rules::sheet::kTeeX + dx, rules::sheet::kTeeY + dy, curl));
      }
    // Step 2. At, beyond (aimed to meet it head-on) and short of each
    // opponent stone in play.
    const HitAims& aims = Aims();
    for (int i = (state.shot_num + 1) % 2; i < state.shot_num; i += 2) {
      const StonePosition s = state.stones[i];
      if (rules::sheet::IsOutOfPlay(s)) continue;
      static_assert(kTargetsPerStone == 4);
      targets.push_back(Target(s.x, s.y, curl));
      targets.push_back(Target(s.x - aims.raise[curl], s.y - kRaise, curl));
      targets.push_back(Target(s.x - aims.takeout[curl], s.y - kTakeout, curl));
      targets.push_back(Target(s.x, s.y + kShort, curl));
    }
  }
  return targets;
}

size_t MostGreedyTargets(int stones) {
  // The grid alone is the targets of an empty sheet.
  static const size_t grid = GreedyTargets(GameState{}).size();
  return grid + 2 * kTargetsPerStone * static_cast<size_t>(std::max(stones, 0));
}

GreedyChoice ChooseGreedyShot(const GameState& state, rules::RuleSet rules) {
  assert(state.shot_num >= 0 && state.shot_num < rules::kStonesPerEnd);
  GreedyChoice best;
  bool found = false;
  int tried = 0;
  for (const ShotTarget& target : GreedyTargets(state)) {
    GreedyChoice candidate;
    if (!PlayTarget(state, target, candidate)) continue;
    ++tried;
    if (rules::BreaksFreeGuardZone(rules, state, candidate.after)) continue;
    if (!found || Prefer(candidate, best)) {
      best = candidate;
      found = true;
    }
  }
  if (!found) {
    const bool played = PlayTarget(state, kThrowAway, best);
    assert(played);
    (void)played;
  }
  best.tried = tried;
  return best;
}

}  // namespace tactics
