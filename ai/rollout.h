// Playing an end out, so that a position can be valued by what the end will
// score rather than by what lies in the house now: a cheap policy, one
// simulation a shot, or without error the greedy choice, some 280 a shot.
#pragma once

#include "ai/random.h"
#include "curlsim/simulator.h"
#include "rules/rule_set.h"
#include "rules/rules.h"

namespace ai {

// The shot the policy plays from `state` (shot_num the stone to throw):
// when the other side lies shot, a takeout of its stone nearest the tee;
// otherwise a draw to the button. The curl is drawn from `random`.
ShotTarget RolloutShot(const GameState& state, Random& random);

// Plays every remaining stone of the end under `rules`, each under the execution error of
// deviation `sigma`: with the policy above, or on a sheet without error
// (sigma 0) with the one-ply greedy choice for both sides. Without error the
// policy's draws and takeouts always make, which nobody's do; the greedy
// choice is then the cheapest model of a player that sees the position.
// Plays at most `max_shots` of them. Returns the work done (AimWork of
// every shot played, ShotWork of every greedy target tried).
long PlayOutEnd(GameState& state, double sigma, Random& random, rules::RuleSet rules,
                int max_shots = rules::kStonesPerEnd);

}  // namespace ai
