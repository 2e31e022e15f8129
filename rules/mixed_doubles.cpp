/*
 * Helpers for mixed doubles: who decides the placement after an end, who then holds the hammer,
 * whether a power play can be used, the opening position of the two placed stones, and whether a
 * shot broke the free guard zone.
 */
#include "rules/mixed_doubles.h"

#include <cassert>

namespace rules::mixed_doubles {

Team DeciderAfter(Team hammer, const EndScore& score) {
  // The scorer's opponent decides; after an end with no scorer, the team without the hammer
  // decides.
  return score.scorer ? Other(*score.scorer) : Other(hammer);
}

Team HammerOf(Team decider, Choice choice) {
  // Choosing the guard gives the hammer to the other team; the house or a power play keeps it with
  // the decider.
  return choice == Choice::kGuard ? Other(decider) : decider;
}

bool PowerPlayAllowed(int power_plays_left, int end, int ends) {
  return UsablePowerPlays(power_plays_left, end, ends) > 0;
}

int UsablePowerPlays(int power_plays_left, int end, int ends) {
  assert(power_plays_left >= 0 && power_plays_left <= kPowerPlaysPerGame);
  // From end index `ends` on, in extra ends, no power play is usable, whatever is left.
  return end < ends ? power_plays_left : 0;
}

GameState OpeningPosition(const Placement& placement) {
  assert(placement.choice == Choice::kPowerPlay ? placement.side == -1 || placement.side == 1
                                                : placement.side == 0);
  // Side -1 or 1 shifts both stones by kPowerPlayOffset in x; side 0 leaves them on the tee's x.
  const double x = sheet::kTeeX + placement.side * kPowerPlayOffset;
  const double house_y = placement.choice == Choice::kPowerPlay ? kPowerPlayHouseY : kHouseY;
  GameState state{};
  state.stones[kGuardStone] = {static_cast<float>(x), static_cast<float>(kGuardY)};
  state.stones[kHouseStone] = {static_cast<float>(x), static_cast<float>(house_y)};
  // Play starts at the first delivered stone because the placed stones are not thrown.
  state.shot_num = kFirstDeliveredStone;
  return state;
}

bool BreaksFreeGuardZone(const GameState& before, const GameState& after) {
  const int shot = before.shot_num;
  // Any stone but the thrown one that was in play before and out of play after counts as a breach.
  if (shot < kFirstDeliveredStone || shot > kLastFreeGuardZoneStone) return false;
  for (int i = 0; i < kStonesPerEnd; ++i)
    if (i != shot && !sheet::IsOutOfPlay(before.stones[i]) && sheet::IsOutOfPlay(after.stones[i]))
      return true;
  return false;
}

}  // namespace rules::mixed_doubles
