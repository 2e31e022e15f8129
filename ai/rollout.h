// A cheap policy that plays an end out, one simulation a shot, so that a
// position can be valued by what the end will score rather than by what
// lies in the house now.
#pragma once

#include "ai/random.h"
#include "sim/simulator.h"

namespace ai {

// The shot the policy plays from `state` (shot_num the stone to throw):
// when the other side lies shot, a takeout of its stone nearest the tee;
// otherwise a draw to the button. The curl is drawn from `random`.
ShotTarget RolloutShot(const GameState& state, Random& random);

// Plays every remaining stone of the end with the policy, each under the
// execution error of deviation `sigma`. Returns the work done (ShotWork).
long PlayOutEnd(GameState& state, double sigma, Random& random);

}  // namespace ai
