// The hammer's last stone valued exactly: nothing is thrown after it, so a
// shot is worth the mean points of the positions it leaves under the
// execution error. Sample j of a sample set moves the rest point of any shot
// by the same Gaussian offset, as the referee does, so two shots valued on
// one set are compared under the same errors (paired samples).
#pragma once

#include <cstdint>
#include <vector>

#include "curlsim/simulator.h"
#include "rules/rules.h"
#include "stats/estimate.h"

namespace regret {

// The stone valued: the last of an end, thrown by the team with the hammer.
using rules::kLastStone;

struct SampleSet {
  uint64_t seed = 1;
  double noise = rules::kDefaultNoise;  // metres per axis
};

// The end's points for the hammer after sample `j` of `shot` is played on
// `position` (its shot_num kLastStone); negative when the other team scores.
int SamplePoints(const GameState& position, ShotVelocity shot, const SampleSet& set, int j);

// Samples `first` to `first + points.size() - 1`, written to `points`.
void SamplePointsInto(const GameState& position, ShotVelocity shot, const SampleSet& set, int first,
                      std::vector<int8_t>& points);

// The mean of samples and its standard error.
using stats::Estimate;
using stats::Summarise;

// The same for the per-sample points of one shot.
Estimate SummarisePoints(const std::vector<int8_t>& points);

// The mean of `a - b`, sample by sample, and its standard error: the paired
// difference of two shots valued on one set.
Estimate PairedDifference(const std::vector<int8_t>& a, const std::vector<int8_t>& b);

}  // namespace regret
