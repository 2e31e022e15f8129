// The library's results, bit for bit, on a fixed set of shots.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/golden_shots.h"

namespace {

TEST(Golden, ResultsKeepTheirRecordedBytes) {
  // A different hash means that records made before no longer replay.
  EXPECT_EQ(golden::hash_of_results(), golden::kHash);
}

TEST(Golden, SetHasHitsTakeoutsAndCrowdedPositions) {
  // The hash is only worth what the set exercises.
  int with_collisions = 0, crowded = 0;
  for (const golden::Shot& shot : golden::shots()) {
    GameState state = shot.state;
    ShotVelocity velocity{};
    CreateShot(shot.target, &velocity);
    if (Simulation(&state, velocity, 0.0f, 0, shot.time_limit_ms) > 0) ++with_collisions;
    if (shot.state.shot_num >= 12) ++crowded;
  }
  EXPECT_GE(with_collisions, 100);
  EXPECT_GE(crowded, 50);
}

TEST(Golden, PlayedShotsKeepEveryContactOfAStoneCurlingAlongAnother) {
  // Stones given apart have no contact budget: a shot of play whose stone
  // touches another thousands of times plays every touch, as records hold.
  int most = 0;
  for (const golden::PlayedShot& shot : golden::played_shots()) {
    GameState state = shot.state;
    const int collisions = Simulation(&state, shot.velocity, 0.0f, 0, -1);
    EXPECT_GE(collisions, 8);
    most = std::max(most, collisions);
  }
  EXPECT_GE(most, 3000);
}

}  // namespace
