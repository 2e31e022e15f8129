// The player's execution error against the library's: the same spread of
// rest points, drawn from the player's own generator.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/execution.h"
#include "ai/random.h"
#include "rules/sheet.h"

namespace ai {
namespace {

// Population moments of rest points: deviations divide by n, not n - 1, and the correlation is
// Pearson's.
struct Moments {
  double mean_x = 0, mean_y = 0, sd_x = 0, sd_y = 0, correlation = 0;
};

template <typename Draw>
Moments RestPoints(int n, Draw draw) {
  // Raw sums only; the moments come from them after the loop, so no second pass over the rest
  // points is needed.
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int i = 0; i < n; ++i) {
    // A fresh empty sheet for every draw, so the thrown stone is stones[0] and no draw disturbs
    // another.
    GameState state{};
    EXPECT_GE(Simulation(&state, draw(i), 0.0f, 0, -1), 0);
    const double x = state.stones[0].x, y = state.stones[0].y;
    sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
  }
  Moments m;
  m.mean_x = sx / n, m.mean_y = sy / n;
  // Variance as the mean of squares minus the squared mean.
  m.sd_x = std::sqrt(sxx / n - m.mean_x * m.mean_x);
  m.sd_y = std::sqrt(syy / n - m.mean_y * m.mean_y);
  m.correlation = (sxy / n - m.mean_x * m.mean_y) / (m.sd_x * m.sd_y);
  return m;
}

TEST(AiExecutionError, RestPointsSpreadAsTheReferees) {
  constexpr int kShots = 4000;
  constexpr float kNoise = 0.145f;
  for (const uint8_t curl : {uint8_t{0}, uint8_t{1}}) {
    // A draw to the tee, which rests well inside the sheet's lines.
    const ShotTarget aim{rules::sheet::kTee.x, rules::sheet::kTee.y, curl};
    ShotVelocity sent{};
    CreateShot(aim, &sent);
    const Moments referee = RestPoints(kShots, [&](int i) {
      ShotVelocity played{};
      // Seeds 1 to kShots: one distinct referee seed per shot, so the run repeats exactly.
      EXPECT_EQ(PerturbShot(sent, kNoise, static_cast<uint32_t>(i + 1), &played), 1);
      return played;
    });
    // A fixed seed makes the player's draws repeat from run to run too.
    Random random(7);
    const Moments ours =
        RestPoints(kShots, [&](int) { return NoisyVelocity(aim, kNoise, random); });
    // Means within 3.5 standard errors of the tee; deviations within 5%.
    const double se = kNoise / std::sqrt(kShots);
    for (const Moments& m : {referee, ours}) {
      EXPECT_NEAR(m.mean_x, rules::sheet::kTeeX, 3.5 * se);
      EXPECT_NEAR(m.mean_y, rules::sheet::kTeeY, 3.5 * se);
      EXPECT_NEAR(m.sd_x, kNoise, 0.05 * kNoise);
      EXPECT_NEAR(m.sd_y, kNoise, 0.05 * kNoise);
      EXPECT_NEAR(m.correlation, 0.0, 0.06);
    }
  }
}

TEST(AiExecutionError, NoErrorPlaysTheAim) {
  Random random(1);
  const ShotTarget aim{2.0f, 5.5f, 1};
  ShotVelocity exact{};
  CreateShot(aim, &exact);
  const ShotVelocity played = NoisyVelocity(aim, 0.0, random);
  // Exact equality: with zero noise the shot must match CreateShot bit for bit.
  EXPECT_EQ(played.vx, exact.vx);
  EXPECT_EQ(played.vy, exact.vy);
  EXPECT_EQ(played.curl, exact.curl);
}

TEST(Random, SameSeedSameNumbersAndStreamsDiffer) {
  Random a(5), b(5), c(StreamSeed(5, 1)), d(StreamSeed(5, 2));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.Normal(), b.Normal());
  EXPECT_NE(c.Next(), d.Next());
  // Box-Muller's numbers are standard normal.
  Random r(11);
  double sum = 0, squares = 0;
  constexpr int kN = 20000;
  for (int i = 0; i < kN; ++i) {
    const double z = r.Normal();
    sum += z, squares += z * z;
  }
  EXPECT_NEAR(sum / kN, 0.0, 0.03);
  // With mean near 0 this is the variance; 0.03 is about four standard errors of a mean over 20000
  // draws.
  EXPECT_NEAR(squares / kN, 1.0, 0.03);
}

}  // namespace
}  // namespace ai
