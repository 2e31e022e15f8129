// The execution error: its seed rule, its replay through PerturbShot, and
// its size.
#include "physics/random_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "curlsim/simulator.h"
#include "tests/support/scenes.h"

namespace {

// Plays the scene's shot on a copy of its state, with -1 as the last argument. The scene is taken
// by const reference, so one scene can be replayed with many errors and seeds.
GameState played(const scenes::Scene& scene, float error, uint32_t seed) {
  GameState state = scene.state;
  Simulation(&state, scene.shot, error, seed, -1);
  return state;
}

// Compares whole records with memcmp, so any padding bytes and exact float bit patterns must match
// too, not just values that compare equal.
bool same_bytes(const GameState& a, const GameState& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ExecutionError, SameSeedSameResultOtherSeedOtherResult) {
  const scenes::Scene scene = scenes::hit_into_cluster();
  EXPECT_TRUE(same_bytes(played(scene, 0.145f, 42), played(scene, 0.145f, 42)));
  EXPECT_FALSE(same_bytes(played(scene, 0.145f, 42), played(scene, 0.145f, 43)));
}

// Seed 0 does not reseed; it continues from wherever the generator was left. So two seed-0 calls
// in a row differ, and reseeding with 9 first brings the next seed-0 call back to `first`.
TEST(ExecutionError, SeedZeroContinuesTheGenerator) {
  const scenes::Scene scene = scenes::draw_into_empty_house();
  played(scene, 0.145f, 9);
  const GameState first = played(scene, 0.145f, 0);
  const GameState second = played(scene, 0.145f, 0);
  EXPECT_FALSE(same_bytes(first, second));
  played(scene, 0.145f, 9);
  EXPECT_TRUE(same_bytes(played(scene, 0.145f, 0), first));
  // A call without error draws nothing from the generator.
  played(scene, 0.145f, 9);
  // Sits between the seeding with 9 and the next seed-0 call. Had it drawn even once, that call
  // would start later in the stream and no longer match `first`.
  played(scene, 0.0f, 0);
  EXPECT_TRUE(same_bytes(played(scene, 0.145f, 0), first));
}

// Splits the error from the physics: PerturbShot gives the shot the seeded error would have
// thrown. Playing that shot with error 0 must reproduce the seeded simulation byte for byte.
TEST(ExecutionError, PerturbShotThenExactSimulationGivesTheSameBytes) {
  for (const scenes::Scene& scene : scenes::benchmark_scenes())
    for (uint32_t seed : {1u, 77u, 123456789u}) {
      ShotVelocity actual{};
      ASSERT_EQ(PerturbShot(scene.shot, 0.145f, seed, &actual), 1);
      // Compares only the first 8 bytes, the two velocity floats. The error must move them.
      EXPECT_NE(std::memcmp(&actual, &scene.shot, 8), 0);
      EXPECT_TRUE(same_bytes(played({scene.name, scene.state, actual}, 0.0f, 0),
                             played(scene, 0.145f, seed)))
          << scene.name << " seed " << seed;
    }
}

// A sampler that draws the error with its own generator plays what the
// referee's PerturbShot plays from the same generator state, for both curls
// (the curl sets the spin of the rest point that the error moves).
TEST(ExecutionError, OwnGeneratorPlaysWhatPerturbShotPlays) {
  for (const scenes::Scene& scene : scenes::benchmark_scenes())
    for (const uint8_t curl : {uint8_t{0}, uint8_t{1}})
      for (uint32_t seed : {1u, 77u}) {
        ShotVelocity shot = scene.shot;
        shot.curl = curl;
        ShotVelocity referee{}, own{};
        ASSERT_EQ(PerturbShot(shot, 0.145f, seed, &referee), 1);
        physics::RandomGenerator generator = physics::generator_for_seed(seed);
        // The referee gets the error as a float and this sampler gets it as a double, yet their
        // outputs must agree byte for byte.
        ASSERT_TRUE(physics::perturb_shot(shot, 0.145, generator, own));
        EXPECT_EQ(std::memcmp(&referee, &own, sizeof own), 0)
            << scene.name << " curl " << int(curl) << " seed " << seed;
      }
}

TEST(ExecutionError, PerturbShotRefusesWhatSimulationRefuses) {
  const ShotVelocity shot{0.0f, -2.0f, 1};
  ShotVelocity out{};
  EXPECT_EQ(PerturbShot(shot, -1.0f, 1, &out), 0);
  // Even when refused, the call leaves `out` equal to the unperturbed shot, although `out` started
  // zeroed.
  EXPECT_EQ(std::memcmp(&out, &shot, sizeof shot), 0);
  EXPECT_EQ(PerturbShot(ShotVelocity{NAN, -2.0f, 0}, 0.1f, 1, &out), 0);
  EXPECT_EQ(PerturbShot(shot, 0.1f, 1, nullptr), 0);
  // Zero error is accepted and passes the shot through unchanged.
  EXPECT_EQ(PerturbShot(shot, 0.0f, 1, &out), 1);
  EXPECT_EQ(std::memcmp(&out, &shot, sizeof shot), 0);
}

TEST(ExecutionError, RestPointsSpreadByTheRequestedDeviation) {
  const scenes::Scene scene = scenes::draw_into_empty_house();
  const int shots = 4000;
  for (float error : {0.145f, 0.05f}) {
    double sx = 0, sy = 0, sxx = 0, syy = 0;
    // Seeds once, so the 4000 seed-0 shots that follow form one reproducible stream.
    played(scene, error, 2026);
    for (int n = 0; n < shots; ++n) {
      const GameState state = played(scene, error, 0);
      // A stone removed to (0, 0) would wreck the statistics, so every shot must stay in play.
      ASSERT_FALSE(state.stones[0].x == 0 && state.stones[0].y == 0);
      const double x = state.stones[0].x - 2.375, y = state.stones[0].y - 4.88;
      sx += x;
      sy += y;
      sxx += x * x;
      syy += y * y;
    }
    const double mx = sx / shots, my = sy / shots;
    // Sample deviation: sum of squares minus n times the squared mean, over n - 1. For error 0.145
    // it must fall within 0.13775 to 0.15225, and the mean within 0.0145 of zero.
    const double dev_x = std::sqrt((sxx - shots * mx * mx) / (shots - 1));
    const double dev_y = std::sqrt((syy - shots * my * my) / (shots - 1));
    EXPECT_NEAR(dev_x, error, 0.05 * error);
    EXPECT_NEAR(dev_y, error, 0.05 * error);
    EXPECT_NEAR(mx, 0.0, 0.1 * error);
    EXPECT_NEAR(my, 0.0, 0.1 * error);
  }
}

}  // namespace
