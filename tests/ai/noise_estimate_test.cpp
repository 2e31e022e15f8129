// Telling a sheet without error from the player's own shots: each shot is
// played as the referee plays it (PerturbShot with a seed), and the other
// side's stone goes where it does not touch anything.
#include "ai/noise_estimate.h"

#include <gtest/gtest.h>

#include "rules/sheet.h"

namespace ai {
namespace {

// The player's turn at stone 2 after its draw with stone 0 toward `aim`
// under the referee's error, and the other side's stone 1 thrown away.
GameState NextTurn(const GameState& before, ShotTarget aim, float noise, uint32_t seed) {
  GameState now = before;
  ShotVelocity sent{}, played{};
  CreateShot(aim, &sent);
  EXPECT_EQ(PerturbShot(sent, noise, seed, &played), 1);
  EXPECT_GE(Simulation(&now, played, 0.0f, 0, -1), 0);
  ShotVelocity away{};
  CreateShot({rules::sheet::kTee.x, 20.0f, 0}, &away);  // short of the hog line: removed
  EXPECT_GE(Simulation(&now, away, 0.0f, 0, -1), 0);
  return now;
}

TEST(NoiseEstimate, ASheetWithoutErrorShowsInOneShotAndNoErrorFakesIt) {
  constexpr int kShots = 40;
  for (const float noise : {0.0f, 0.03f, 0.145f, 0.3f}) {
    NoiseEstimate estimate(0.145);
    for (int i = 0; i < kShots; ++i) {
      GameState before{};
      const ShotTarget aim{static_cast<float>(rules::sheet::kTeeX + 0.02 * (i % 7 - 3)),
                           static_cast<float>(rules::sheet::kTeeY + 0.1 * (i % 5)),
                           static_cast<uint8_t>(i % 2)};
      estimate.Observe(before, aim, NextTurn(before, aim, noise, static_cast<uint32_t>(1000 + i)));
      EXPECT_EQ(estimate.Sigma(), noise == 0.0f ? 0.0 : 0.145) << noise << " shot " << i;
    }
    EXPECT_EQ(estimate.Observations(), kShots);
  }
}

TEST(NoiseEstimate, IgnoresShotsThatMovedOtherStonesOrAnotherTurn) {
  NoiseEstimate estimate(0.2);
  GameState before{};
  before.shot_num = 2;
  before.stones[0] = {2.4f, 5.0f};
  before.stones[1] = {2.0f, 7.0f};
  const ShotTarget aim{2.4f, 4.5f, 0};
  GameState moved = before;
  moved.shot_num = 4;
  moved.stones[2] = {2.4f, 4.6f};
  moved.stones[0] = {2.4f, 4.9f};  // a stone in play before the shot moved
  estimate.Observe(before, aim, moved);
  GameState later = moved;
  later.stones[0] = before.stones[0];
  later.shot_num = 6;  // not the next turn
  estimate.Observe(before, aim, later);
  EXPECT_EQ(estimate.Observations(), 0);
  later.shot_num = 4;
  estimate.Observe(before, aim, later);
  EXPECT_EQ(estimate.Observations(), 1);
}

}  // namespace
}  // namespace ai
