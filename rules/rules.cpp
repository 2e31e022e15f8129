/*
 * Implements the standard game's rules as functions of a stored position and the hammer. Which
 * team owns a stone follows from its index's parity, and scoring and the free guard zone read
 * positions through sheet.h. The void and clock helpers build new values and leave their inputs
 * alone.
 */
#include "rules/rules.h"

#include <cmath>

#include "rules/sheet.h"

namespace rules {

// Odd shots go to the hammer, so with 16 stones it throws 1, 3 and so on up to 15, the last.
Team ThrowerOf(int shot, Team hammer) { return shot % 2 == 1 ? hammer : Other(hammer); }

bool InFreeGuardZone(StonePosition s) {
  return !sheet::IsOutOfPlay(s) && s.y >= sheet::kTee.y &&
         sheet::SquaredTeeDistance(s) >= sheet::kInHouseLimit;
}

EndScore ScoreEnd(const GameState& state, Team hammer) {
  float nearest[2] = {INFINITY, INFINITY};  // by team
  for (int i = 0; i < kStonesPerEnd; ++i) {
    const StonePosition s = state.stones[i];
    if (sheet::IsOutOfPlay(s)) continue;
    const int team = static_cast<int>(ThrowerOf(i, hammer));
    nearest[team] = std::fmin(nearest[team], sheet::SquaredTeeDistance(s));
  }
  EndScore score;
  // Both stay INFINITY when no stone is in play, so an end with nothing left on the sheet is blank
  // too.
  if (nearest[0] == nearest[1]) return score;  // blank, or equally near: nobody scores
  const Team scorer = nearest[0] < nearest[1] ? Team::kA : Team::kB;
  const float bar = nearest[static_cast<int>(Other(scorer))];
  for (int i = 0; i < kStonesPerEnd; ++i) {
    const StonePosition s = state.stones[i];
    if (ThrowerOf(i, hammer) == scorer && sheet::InHouse(s) && sheet::SquaredTeeDistance(s) < bar)
      ++score.points;
  }
  // When the scorer's nearest stone lies outside the house, the count stays 0 and the end is
  // reported blank.
  if (score.points > 0) score.scorer = scorer;
  return score;
}

Team HammerAfter(Team hammer, const EndScore& score) {
  return score.scorer ? Other(*score.scorer) : hammer;
}

bool BreaksFreeGuardZone(const GameState& before, const GameState& after) {
  const int shot = before.shot_num;
  // These are the first five stones. Shot 3, for example, checks opponent stones 0 and 2.
  if (shot < 0 || shot > 4) return false;
  // Opponent stones have the other parity from the thrown one.
  for (int i = (shot + 1) % 2; i < shot; i += 2)
    if (InFreeGuardZone(before.stones[i]) && sheet::IsOutOfPlay(after.stones[i])) return true;
  return false;
}

GameState VoidedShot(const GameState& before, const GameState& after) {
  GameState voided = before;
  voided.shot_num = after.shot_num;
  // Stone shot_num is the thrown one; (0, 0) marks it out of play.
  voided.stones[before.shot_num] = StonePosition{0.0f, 0.0f};
  return voided;
}

bool NeedsExtraEnd(int total_a, int total_b, int ends_played) {
  return total_a == total_b && ends_played < kMaxEnds;
}

int64_t InitialClockMs(std::optional<double> time_seconds, int ends) {
  if (time_seconds) return static_cast<int64_t>(std::llround(*time_seconds * 1000.0));
  return kClockPerEndMs * ends;
}

}  // namespace rules
