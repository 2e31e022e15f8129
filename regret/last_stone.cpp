#include "regret/last_stone.h"

#include <cassert>

#include "physics/random_error.h"
#include "rules/rules.h"

namespace regret {

namespace {

// The generator of sample j: the set's seed and the sample's number mixed
// by one SplitMix64 round each, so that sets and samples do not overlap.
physics::RandomGenerator SampleGenerator(uint64_t seed, int j) {
  physics::RandomGenerator mix{seed};
  const uint64_t first = mix.next();
  physics::RandomGenerator sample{first ^ (static_cast<uint64_t>(j) * 0xD1B54A32D192ED03ULL)};
  sample.next();
  return sample;
}

}  // namespace

int SamplePoints(const GameState& position, ShotVelocity shot, const SampleSet& set, int j) {
  assert(position.shot_num == kLastStone && j >= 0);
  physics::RandomGenerator generator = SampleGenerator(set.seed, j);
  ShotVelocity played = shot;
  GameState after = position;
  // Error 0 and seed 0: the error is drawn here, and the library's own
  // generator, shared by all threads, is left alone. A shot whose error
  // makes it unplayable leaves the position as it was.
  if (physics::perturb_shot(shot, set.noise, generator, played) &&
      Simulation(&after, played, 0.0f, 0, -1) == -1)
    after = position;
  // The odd stones are the hammer's; call that team B.
  const rules::EndScore end = rules::ScoreEnd(after, rules::Team::kB);
  if (!end.scorer) return 0;
  return *end.scorer == rules::Team::kB ? end.points : -end.points;
}

void SamplePointsInto(const GameState& position, ShotVelocity shot, const SampleSet& set, int first,
                      std::vector<int8_t>& points) {
  for (size_t k = 0; k < points.size(); ++k)
    points[k] = static_cast<int8_t>(SamplePoints(position, shot, set, first + static_cast<int>(k)));
}

Estimate SummarisePoints(const std::vector<int8_t>& points) {
  return Summarise(std::vector<double>(points.begin(), points.end()));
}

Estimate PairedDifference(const std::vector<int8_t>& a, const std::vector<int8_t>& b) {
  return stats::PairedDifference(std::vector<double>(a.begin(), a.end()),
                                 std::vector<double>(b.begin(), b.end()));
}

}  // namespace regret
