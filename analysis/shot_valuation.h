// What a shot and a position are worth to the thrower, by samples: each
// sample draws the referee's execution error for the shot with a generator
// of its own, plays it exactly, and plays the end out with curling-ai's
// rollouts under the same error; the end's points then give the thrower's
// points and, through the rules' win table, its chance to win. Sample j of
// two shots shares its error draw and its rollout's random numbers, so that
// their difference is measured on paired samples.
#pragma once

#include <cstdint>
#include <vector>

#include "ai/position_value.h"
#include "curlsim/simulator.h"
#include "rules/rule_set.h"
#include "stats/estimate.h"

namespace analysis {

struct ValuationSettings {
  rules::RuleSet rules = rules::RuleSet::kStandard;
  double noise = 0.0;  // the referee's execution error, metres per axis
  int samples = 200;   // on a sheet without error every sample is the same: one is taken
  uint64_t seed = 1;
};

// The thrower's chance to win and points of the end, sample by sample.
struct Samples {
  std::vector<double> win;
  std::vector<double> points;
};

// A mean and its standard error, over samples.
using stats::Estimate;

// The samples of `velocity` thrown from `before` (its shot_num the stone).
Samples SampleShot(const GameState& before, const ai::Situation& thrower, ShotVelocity velocity,
                   const ValuationSettings& settings);

// The samples of the end played out from `after`, a position the thrower's
// shot left (exact when the end is over).
Samples SamplePosition(const GameState& after, const ai::Situation& thrower,
                       const ValuationSettings& settings);

}  // namespace analysis
