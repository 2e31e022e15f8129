// What a position is worth to the side that has just thrown: the end's
// points, played out or as they lie, or those turned into the chance to win
// the game.
#pragma once

#include "ai/random.h"
#include "curlsim/simulator.h"
#include "rules/rule_set.h"
#include "rules/rules.h"

namespace ai {

// Mixed doubles: the power plays left, the thrower's and the other side's.
struct PowerPlays {
  int own = 0;
  int other = 0;
};

// The thrower's view of the game at a decision.
struct Situation {
  rules::RuleSet rules = rules::RuleSet::kStandard;
  PowerPlays power_plays;  // mixed doubles only
  int side = 0;            // parity of the thrower's stones
  int lead = 0;            // the thrower's points less the other side's, before this end
  int ends_after = 0;      // ends still to play after this one
  bool hammer = false;     // the thrower has the last stone of this end
  bool extra_on_tie = false;
};

// The situation of the side about to throw in `state`, leading by `lead`.
Situation SituationOf(const GameState& state, int lead,
                      rules::RuleSet rules = rules::RuleSet::kStandard,
                      PowerPlays power_plays = {});

struct ValueSettings {
  rules::RuleSet rules = rules::RuleSet::kStandard;  // the rules the end is played out by
  double sigma = rules::kDefaultNoise;               // the execution error the rollouts play with
  bool lookahead = true;     // play the end out; otherwise count it as it lies
  int lookahead_shots = 16;  // the end is played out this many shots at most
  // Value the game (the win table of the rules) rather than the end's points.
  bool win_probability = false;
};

// The value of one sampled outcome `after` (the position following the
// thrower's shot), for the thrower: higher is better. With lookahead the
// rest of the end is played out with `random`; `work` grows by the work of
// its simulations.
double OutcomeValue(GameState after, const Situation& situation, const ValueSettings& settings,
                    Random& random, long& work);

// The value of the end finishing with `points` for the thrower (negative:
// the other side scores).
double EndValue(const Situation& situation, int points, bool win_probability);

}  // namespace ai
