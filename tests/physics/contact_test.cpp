// The contact step between two stones, alone and inside a shot.
#include "physics/contact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "curlsim/simulator.h"
#include "physics/shot_loop.h"
#include "rules/sheet.h"
#include "tests/support/scenes.h"

namespace {

using physics::Kinematics;
using rules::sheet::kStoneRadius;

Kinematics stone(double x, double y, double vx = 0, double vy = 0) {
  Kinematics b{};
  b.x = x;
  b.y = y;
  b.vx = vx;
  b.vy = vy;
  b.moving = vx != 0 || vy != 0;
  return b;
}

double energy(const Kinematics& a, const Kinematics& b) {
  return a.vx * a.vx + a.vy * a.vy + b.vx * b.vx + b.vy * b.vy;
}

// Head-on with equal masses, the striker keeps (1 - e)/2 of its speed and the target gets (1 +
// e)/2. With the e of 0.9 implied by the oblique case, that gives -0.1 and -1.9 from -2.
TEST(Impulse, HeadOnStrikerKeepsOneMinusEOverTwoOfItsSpeed) {
  Kinematics striker = stone(0, 2 * rules::sheet::kStoneRadius, 0, -2.0);
  Kinematics target = stone(0, 0);
  ASSERT_TRUE(physics::exchange_impulse(striker, target));
  EXPECT_NEAR(striker.vy, -2.0 * (1 - physics::kRestitution) / 2, 1e-12);
  EXPECT_NEAR(target.vy, -2.0 * (1 + physics::kRestitution) / 2, 1e-12);
  EXPECT_EQ(striker.vx, 0.0);
  EXPECT_EQ(target.vx, 0.0);
}

TEST(Impulse, ObliqueHitPushesAlongTheLineOfCentres) {
  // Contact normal at 45 degrees.
  const double d = 2 * rules::sheet::kStoneRadius / std::sqrt(2.0);
  Kinematics striker = stone(-d, d, 0, -2.0);
  Kinematics target = stone(0, 0);
  ASSERT_TRUE(physics::exchange_impulse(striker, target));
  // Normal (1, -1)/sqrt 2; approach sqrt 2; impulse (1 + e)/2 sqrt 2.
  EXPECT_NEAR(target.vx, 0.95, 1e-12);
  EXPECT_NEAR(target.vy, -0.95, 1e-12);
  EXPECT_NEAR(striker.vx, -0.95, 1e-12);
  EXPECT_NEAR(striker.vy, -1.05, 1e-12);
}

TEST(Impulse, KeepsMomentumAndNeverGainsEnergy) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> angle(0, 2 * M_PI), speed(-3, 3);
  for (int n = 0; n < 2000; ++n) {
    const double phi = angle(rng);
    // Just under two radii, so every pair touches; whether it hits depends only on whether they
    // approach.
    const double d = 2 * rules::sheet::kStoneRadius - 5e-7;
    Kinematics a = stone(0, 0, speed(rng), speed(rng));
    Kinematics b = stone(d * std::cos(phi), d * std::sin(phi), speed(rng), speed(rng));
    const double px = a.vx + b.vx, py = a.vy + b.vy, e0 = energy(a, b);
    const bool hit = physics::exchange_impulse(a, b);
    EXPECT_NEAR(a.vx + b.vx, px, 1e-12);
    EXPECT_NEAR(a.vy + b.vy, py, 1e-12);
    // 1e-12 allows for rounding; a real hit with e below 1 must lose energy strictly.
    EXPECT_LE(energy(a, b), e0 + 1e-12);
    if (hit) {
      EXPECT_LT(energy(a, b), e0);
    }
  }
}

TEST(Impulse, SeparatingOrDistantStonesExchangeNothing) {
  Kinematics a = stone(0, 2 * rules::sheet::kStoneRadius, 0, 1.0);  // moving away
  Kinematics b = stone(0, 0);
  EXPECT_FALSE(physics::exchange_impulse(a, b));
  // 1 mm apart and approaching: no impulse is given, and the velocity must stay untouched.
  Kinematics c = stone(0, 2 * rules::sheet::kStoneRadius + 1e-3, 0, -1.0);  // not yet touching
  EXPECT_FALSE(physics::exchange_impulse(c, b));
  EXPECT_EQ(c.vy, -1.0);
}

TEST(Shot, HeadOnHitInsideTheEngineKeepsTheSpeedRatio) {
  // A stone without spin runs straight down the centre line into one at
  // rest; just after the hit the striker moves at (1-e)/(1+e) of the struck
  // stone's speed, both straight on.
  physics::Scene scene;
  physics::ShotOutcome outcome;
  // Raises the limit from 1.3 s in 1 ms steps until a run ends with a collision, so the shot stops
  // within a millisecond of the hit. The scene is rebuilt on every pass because run_shot advances
  // it.
  for (double limit = 1.3; limit < 1.6 && outcome.collisions == 0; limit += 0.001) {
    scene = physics::Scene{};
    scene.place_at_rest(0, 2.375, 4.88);
    scene.release(1, 2.375, 8.0, 0.0, -2.0, 0);
    outcome = physics::run_shot(scene, limit);  // stops at most 1 ms after the hit
  }
  ASSERT_EQ(outcome.collisions, 1);
  const Kinematics& struck = scene.stones[0].now;
  const Kinematics& striker = scene.stones[1].now;
  ASSERT_TRUE(struck.moving);
  // (1 - e)/(1 + e) = 0.05/0.95; the slack admits the change over the up to 1 ms played after the
  // hit.
  EXPECT_NEAR(striker.speed / struck.speed, 0.05 / 0.95, 2e-3);
  EXPECT_NEAR(struck.x, 2.375, 1e-9);
  EXPECT_NEAR(striker.x, 2.375, 1e-9);
  EXPECT_LT(striker.vy, 0.0);
  // Afterwards the stones are apart by at least two radii, less 1e-6.
  EXPECT_GE(striker.y - struck.y, 2 * rules::sheet::kStoneRadius - 1e-6);
}

TEST(Shot, StonesAtRestNeverOverlap) {
  for (const auto& scene : scenes::benchmark_scenes()) {
    GameState state = scene.state;
    Simulation(&state, scene.shot, 0.0f, 0, -1);
    for (int i = 0; i < state.shot_num; ++i)
      for (int j = i + 1; j < state.shot_num; ++j) {
        const StonePosition a = state.stones[i], b = state.stones[j];
        // Stones at (0, 0) are out of play and may share that point, so they are skipped.
        if ((a.x == 0 && a.y == 0) || (b.x == 0 && b.y == 0)) continue;
        EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 2 * rules::sheet::kStoneRadius - 1e-5)
            << scene.name;
      }
  }
}

}  // namespace
