/*
 * Values a shot or a position for the thrower by sampling. SampleShot perturbs the velocity with
 * sample j's error stream and plays it; both entry points then hand the state to PlayOutAndValue,
 * which plays the end out with sample j's rollout stream and records points and win value. Each
 * stream is seeded from the settings' seed, the sample index and a stream label, so sample j draws
 * the same numbers in every call.
 */
#include "analysis/shot_valuation.h"

#include <cassert>

#include "ai/execution.h"
#include "ai/random.h"
#include "ai/rollout.h"
#include "physics/random_error.h"

namespace analysis {

namespace {

// The labels of a sample's two random streams.
constexpr uint64_t kErrorStream = 1;
constexpr uint64_t kRolloutStream = 2;

int SampleCount(const ValuationSettings& settings) {
  assert(settings.samples >= 1);
  // The assert checks samples only in builds that keep asserts.
  return settings.noise == 0.0 ? 1 : settings.samples;
}

// The end played out from `state` with sample j's rollout stream, valued
// for the thrower.
void PlayOutAndValue(GameState state, const ai::Situation& thrower,
                     const ValuationSettings& settings, int j, Samples& out) {
  // Keyed by j and the rollout label alone, so sample j of SampleShot and of SamplePosition replay
  // the same rollout numbers.
  ai::Random random(ai::StreamSeed(settings.seed, static_cast<uint64_t>(j), kRolloutStream));
  ai::PlayOutEnd(state, settings.noise, random, settings.rules);
  const int points = ai::PointsFor(state, thrower.side);
  out.points.push_back(points);
  out.win.push_back(ai::EndValue(thrower, points, true));
}

}  // namespace

Samples SampleShot(const GameState& before, const ai::Situation& thrower, ShotVelocity velocity,
                   const ValuationSettings& settings) {
  Samples out;
  const int n = SampleCount(settings);
  for (int j = 0; j < n; ++j) {
    physics::RandomGenerator generator{
        ai::StreamSeed(settings.seed, static_cast<uint64_t>(j), kErrorStream)};
    ShotVelocity played = velocity;
    // played starts as the sent velocity, so with zero noise the shot is thrown exactly as sent.
    if (settings.noise > 0.0) physics::perturb_shot(velocity, settings.noise, generator, played);
    GameState after = before;
    // A shot the library refuses changes nothing, as a shot that misses.
    if (!ai::PlayExactly(after, played, settings.rules)) {
      // Restoring before and advancing shot_num counts the refused stone as thrown, so the
      // play-out continues from the next stone.
      after = before;
      ++after.shot_num;
    }
    PlayOutAndValue(after, thrower, settings, j, out);
  }
  return out;
}

Samples SamplePosition(const GameState& after, const ai::Situation& thrower,
                       const ValuationSettings& settings) {
  Samples out;
  // After the end's last stone, shot_num exceeds LastDeliveredStone and a single play-out is
  // taken.
  const bool over = after.shot_num > rules::LastDeliveredStone(settings.rules);
  const int n = over ? 1 : SampleCount(settings);
  for (int j = 0; j < n; ++j) PlayOutAndValue(after, thrower, settings, j, out);
  return out;
}

}  // namespace analysis
