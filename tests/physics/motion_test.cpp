// The motion law: exactness of the inverse, the measured-ice figures, and
// the direction of curl.
#include <gtest/gtest.h>

#include <cmath>

#include "curlsim/simulator.h"
#include "physics/motion_law.h"
#include "rules/sheet.h"
#include "tests/support/scenes.h"

namespace {

using rules::sheet::kReleaseX;
using rules::sheet::kReleaseY;

GameState empty_state() { return scenes::with_stones({}); }

// Where the thrown stone is `ms` milliseconds after release (0 0 if out).
StonePosition position_after(ShotVelocity shot, int ms) {
  GameState state = empty_state();
  Simulation(&state, shot, 0.0f, 0, ms);
  return state.stones[0];
}

TEST(CreateShot, RestsOnTheTargetForEveryTargetAndCurl) {
  for (int curl = 0; curl < 2; ++curl)
    for (float x = 0.5f; x <= 4.25f; x += 0.25f)
      for (float y = 3.0f; y <= 11.0f; y += 0.5f) {
        GameState state = empty_state();
        ASSERT_EQ(Simulation(&state, scenes::aim(x, y, curl), 0.0f, 0, -1), 0);
        EXPECT_NEAR(state.stones[0].x, x, 1e-4) << x << "," << y << " curl " << curl;
        EXPECT_NEAR(state.stones[0].y, y, 1e-4) << x << "," << y << " curl " << curl;
      }
}

TEST(CreateShot, ReachesTargetsBeyondTheBackLineInClosedForm) {
  for (int curl = 0; curl < 2; ++curl)
    for (float y : {-20.0f, -3.0f, 0.0f, 2.0f}) {
      const ShotVelocity v = scenes::aim(1.5f, y, curl);
      double rx = 0, ry = 0;
      physics::rest_point(rules::sheet::kReleaseX, rules::sheet::kReleaseY, v.vx, v.vy,
                          physics::spin_of_curl(v.curl), rx, ry);
      EXPECT_NEAR(rx, 1.5, 1e-4);
      EXPECT_NEAR(ry, y, 1e-4);
    }
}

TEST(CreateShot, CopiesTheCurlAndRefusesTargetsThatAreNotFinite) {
  ShotVelocity v{9.0f, 9.0f, 7};
  EXPECT_EQ(CreateShot(ShotTarget{2.0f, 5.0f, 1}, &v), 1);
  EXPECT_EQ(v.curl, 1);
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    v = ShotVelocity{9.0f, 9.0f, 7};
    EXPECT_EQ(CreateShot(ShotTarget{bad, 5.0f, 1}, &v), 0);
    EXPECT_EQ(v.vx, 0.0f);
    EXPECT_EQ(v.vy, 0.0f);
    EXPECT_EQ(v.curl, 1);
    EXPECT_EQ(CreateShot(ShotTarget{2.0f, bad, 0}, &v), 0);
  }
  EXPECT_EQ(CreateShot(ShotTarget{2.0f, 5.0f, 0}, nullptr), 0);
}

TEST(MotionLaw, DrawToTheTeeMatchesMeasuredIce) {
  const ShotVelocity draw = scenes::aim(2.375f, 4.88f, 0);
  const double speed = std::hypot(draw.vx, draw.vy);
  EXPECT_GT(speed, 2.08);
  EXPECT_LT(speed, 2.16);

  // Passes the far hog line 13.3 to 13.9 s after release.
  EXPECT_GT(position_after(draw, 13300).y, rules::sheet::kFarHogLine);
  EXPECT_LT(position_after(draw, 13900).y, rules::sheet::kFarHogLine);

  // Comes to rest 23 to 25 s after release: still moving at 23 s, at rest by 25 s.
  const StonePosition at_23 = position_after(draw, 23000);
  const StonePosition at_25 = position_after(draw, 25000);
  const StonePosition at_rest = position_after(draw, -1);
  EXPECT_GT(std::hypot(at_23.x - at_rest.x, at_23.y - at_rest.y), 1e-3);
  EXPECT_EQ(at_25.x, at_rest.x);
  EXPECT_EQ(at_25.y, at_rest.y);

  // Rests 1.1 to 1.3 m to the side of the line on which it was released.
  const double hx = draw.vx / speed, hy = draw.vy / speed;
  const double drift = std::fabs((at_rest.x - rules::sheet::kReleaseX) * hy -
                                 (at_rest.y - rules::sheet::kReleaseY) * hx);
  EXPECT_GT(drift, 1.1);
  EXPECT_LT(drift, 1.3);
}

TEST(MotionLaw, FastStraightShotCurlsLittleByTheTeeLine) {
  // Released straight down the sheet at 3 m/s: by the tee line it has moved
  // 0.25 to 0.45 m sideways.
  const ShotVelocity fast{0.0f, -3.0f, 0};
  int lo = 0, hi = 30000;  // bisect the moment it reaches the tee line
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    (position_after(fast, mid).y > rules::sheet::kTeeY ? lo : hi) = mid;
  }
  const double sideways = std::fabs(position_after(fast, hi).x - rules::sheet::kReleaseX);
  EXPECT_GT(sideways, 0.25);
  EXPECT_LT(sideways, 0.45);
}

TEST(MotionLaw, CurlZeroTurnsCounterClockwiseAndCurlOneClockwise) {
  // Thrown straight down the sheet (toward -y), counter-clockwise turns
  // toward +x.
  struct Case {
    uint8_t curl;
    double sign;
  };
  for (const Case c : {Case{0, +1.0}, Case{1, -1.0}, Case{5, -1.0}}) {
    const StonePosition rest = position_after(ShotVelocity{0.0f, -2.1f, c.curl}, -1);
    EXPECT_GT(c.sign * (rest.x - rules::sheet::kReleaseX), 0.5) << int(c.curl);
  }
}

TEST(MotionLaw, EvaluationFollowsThePathToTheRestPoint) {
  const physics::Motion m = physics::start_motion(2.0, 30.0, 0.1, -2.0, 1, 3.0);
  const physics::Kinematics start = physics::evaluate(m, 3.0);
  EXPECT_NEAR(start.x, 2.0, 1e-12);
  EXPECT_NEAR(start.y, 30.0, 1e-12);
  EXPECT_NEAR(start.vx, 0.1, 1e-12);
  EXPECT_NEAR(start.vy, -2.0, 1e-12);
  // The path left shrinks by what is travelled: compare with a chord sum.
  double travelled = 0;
  physics::Kinematics prev = start;
  for (double t = 3.0; t < m.stop_time; t += 0.001) {
    const physics::Kinematics k = physics::evaluate(m, t);
    travelled += std::hypot(k.x - prev.x, k.y - prev.y);
    prev = k;
  }
  EXPECT_NEAR(travelled, start.path_left, 1e-4);
  const physics::Kinematics after = physics::evaluate(m, m.stop_time + 1.0);
  EXPECT_FALSE(after.moving);
  EXPECT_NEAR(prev.x, m.rest_x, 1e-4);
  EXPECT_NEAR(prev.y, m.rest_y, 1e-4);
}

}  // namespace
