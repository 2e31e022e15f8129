// The record in and out of Simulation: out-of-play rules, refused arguments
// and hostile input.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "curlsim/simulator.h"
#include "physics/play_shot.h"
#include "rules/sheet.h"
#include "tests/support/scenes.h"

namespace {

bool out_of_play(StonePosition s) { return s.x == 0.0f && s.y == 0.0f; }

StonePosition thrown_rest(float x, float y, int curl,
                          const std::vector<StonePosition>& stones = {}) {
  GameState state = scenes::with_stones(stones);
  Simulation(&state, scenes::aim(x, y, curl), 0.0f, 0, -1);
  return state.stones[stones.size()];
}

TEST(OutOfPlay, ThrownStoneByWhereItWouldRest) {
  // A curl-1 stone ends its path moving left, a curl-0 stone moving right,
  // so each reaches the side line it ends toward only at its rest point.
  struct Case {
    float x, y;
    int curl;
    bool in_play;
    const char* why;
  };
  const Case cases[] = {
      {0.10f, 6.0f, 1, false, "touches the left side line"},
      {0.16f, 6.0f, 1, true, "just clear of the left side line"},
      {0.16f, 6.0f, 0, false, "crosses the left side line on its way"},
      {4.65f, 6.0f, 0, false, "touches the right side line"},
      {4.59f, 6.0f, 0, true, "just clear of the right side line"},
      {2.375f, 2.80f, 0, false, "wholly beyond the back line"},
      {2.375f, 2.95f, 1, true, "over the back line but not wholly"},
      {2.375f, 11.20f, 0, false, "short of the far hog line"},
      {2.375f, 12.50f, 1, false, "well short of the far hog line"},
      {2.375f, 11.10f, 1, true, "wholly past the far hog line"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!out_of_play(thrown_rest(c.x, c.y, c.curl)), c.in_play) << c.why;
}

TEST(OutOfPlay, StoneThatHitsAnotherMayRestShortOfTheHogLine) {
  // A stone short of the hog line where the thrown stone would rest: the
  // thrown stone hits it, nearly stops, and rests short of the line too.
  GameState state = scenes::with_stones({{2.375f, 12.0f}});
  ASSERT_GE(Simulation(&state, scenes::aim(2.375f, 12.0f, 1), 0.0f, 0, -1), 1);
  const StonePosition thrown = state.stones[1];
  ASSERT_FALSE(out_of_play(thrown));
  EXPECT_GT(thrown.y, rules::sheet::kFarHogLine - rules::sheet::kStoneRadius);
  EXPECT_LT(state.stones[0].y, 12.0f);  // the struck stone was pushed on
}

TEST(OutOfPlay, StonesGivenOutOfPlayAreClearedAndLaterOnesKept) {
  GameState state = scenes::with_stones({{0.05f, 6.0f},     // touches a side line
                                         {2.0f, 1.0f},      // beyond the back line
                                         {NAN, 5.0f},       // not a number
                                         {1.5f, INFINITY},  // not finite
                                         {3.0f, 4.0f}});    // in play
  state.stones[9] = {1.0f, 2.0f};                           // above shot_num: left alone
  const int32_t scores[10] = {1, -2, 0, 3, 0, 0, 0, 0, 0, 0};
  std::memcpy(state.end_scores, scores, sizeof scores);
  state.current_end = 3;
  state.turn_flag = 0xAB;
  ASSERT_EQ(Simulation(&state, scenes::aim(1.0f, 8.0f, 1), 0.0f, 0, -1), 0);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(out_of_play(state.stones[i])) << i;
  EXPECT_EQ(state.stones[4].x, 3.0f);
  EXPECT_EQ(state.stones[4].y, 4.0f);
  EXPECT_NEAR(state.stones[5].x, 1.0f, 1e-4);
  EXPECT_EQ(state.stones[9].x, 1.0f);
  EXPECT_EQ(state.shot_num, 6);
  EXPECT_EQ(state.current_end, 3);
  EXPECT_EQ(state.last_end, 9);
  EXPECT_EQ(state.turn_flag, 0xAB);
  EXPECT_EQ(std::memcmp(state.end_scores, scores, sizeof scores), 0);
}

TEST(Refused, ArgumentsThatCannotBeSimulatedLeaveTheStateAlone) {
  const ShotVelocity good = scenes::aim(2.375f, 4.88f, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    int32_t shot_num;
    ShotVelocity shot;
    float error;
    int32_t limit;
  };
  const Case cases[] = {
      {"shot_num -1", -1, good, 0.0f, -1},
      {"shot_num 16", 16, good, 0.0f, -1},
      {"shot_num huge", 1 << 30, good, 0.0f, -1},
      {"vx NaN", 3, {nan, -2.0f, 0}, 0.0f, -1},
      {"vy infinite", 3, {0.0f, -inf, 0}, 0.0f, -1},
      {"negative error", 3, good, -0.1f, -1},
      {"NaN error", 3, good, nan, -1},
      {"infinite error", 3, good, inf, -1},
      {"time limit -2", 3, good, 0.0f, -2},
  };
  for (const Case& c : cases) {
    GameState state = scenes::with_stones({{2.0f, 5.0f}, {2.5f, 5.5f}, {3.0f, 6.0f}});
    state.shot_num = c.shot_num;
    const GameState before = state;
    EXPECT_EQ(Simulation(&state, c.shot, c.error, 0, c.limit), -1) << c.what;
    EXPECT_EQ(std::memcmp(&state, &before, sizeof state), 0) << c.what;
  }
  EXPECT_EQ(Simulation(nullptr, good, 0.0f, 0, -1), -1);
}

TEST(Hostile, EveryInputReturnsQuicklyWithFiniteStonesOrNone) {
  const float big = std::numeric_limits<float>::max();
  struct Case {
    const char* what;
    std::vector<StonePosition> stones;
    ShotVelocity shot;
  };
  const std::vector<StonePosition> pile(15, StonePosition{2.375f, 6.0f});
  const Case cases[] = {
      {"zero velocity", {}, {0.0f, 0.0f, 0}},
      {"huge velocity down", {{2.375f, 5.0f}}, {0.0f, -big, 0}},
      {"huge velocity up", {{2.375f, 5.0f}}, {1.0f, big, 1}},
      {"huge diagonal", {{2.375f, 5.0f}}, {big, -big, 0}},
      {"tiny velocity", {}, {1e-30f, -1e-30f, 0}},
      {"fifteen stones on one spot", pile, {0.0f, -3.0f, 0}},
      {"stone on the release point", {{2.375f, 33.226f}}, {0.0f, -2.0f, 1}},
      {"overlapping pair in the path", {{2.375f, 6.0f}, {2.40f, 6.05f}}, {0.0f, -3.0f, 0}},
      {"stones far away", {{2.0f, 1e30f}, {2.2f, -1e30f}}, {0.0f, -2.2f, 0}},
      {"backwards throw", {}, {0.3f, 4.0f, 0}},
  };
  for (const Case& c : cases) {
    GameState state = scenes::with_stones(c.stones);
    const auto start = std::chrono::steady_clock::now();
    const int result = Simulation(&state, c.shot, 0.0f, 0, -1);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(result, 0) << c.what;
    EXPECT_LT(seconds, 0.5) << c.what;
    EXPECT_EQ(state.shot_num, static_cast<int32_t>(c.stones.size()) + 1) << c.what;
    for (int i = 0; i < state.shot_num; ++i) {
      EXPECT_TRUE(std::isfinite(state.stones[i].x) && std::isfinite(state.stones[i].y))
          << c.what << " stone " << i;
    }
  }
}

TEST(Overlapping, StackedStonesAreResolvedInBoundedWork) {
  // A draw to the tee into n stones all lying on the tee. The work bound of
  // the library for such piles: at most 100 collisions and 40 iterations.
  for (int n : {2, 3, 4, 5, 8, 9, 13, 15}) {
    const scenes::Scene scene = scenes::draw_into_stack(n);
    GameState state = scene.state;
    const physics::ShotOutcome outcome = physics::play_shot(state, scene.shot, -1);
    EXPECT_EQ(outcome.end, physics::ShotEnd::kAtRest) << scene.name;
    EXPECT_GE(outcome.collisions, n) << scene.name;  // the thrown stone reaches every one
    EXPECT_LE(outcome.collisions, 100) << scene.name;
    EXPECT_LE(outcome.iterations, 40) << scene.name;
    for (int i = 0; i <= n; ++i)
      EXPECT_TRUE(std::isfinite(state.stones[i].x) && std::isfinite(state.stones[i].y));
    // The C surface gives the same count, and the same bytes every time.
    GameState again = scene.state;
    EXPECT_EQ(Simulation(&again, scene.shot, 0.0f, 0, -1), outcome.collisions) << scene.name;
    EXPECT_EQ(std::memcmp(&again, &state, sizeof state), 0) << scene.name;
  }
}

TEST(Overlapping, HitIntoAPileKeepsMomentumAndCreatesNoEnergy) {
  // A stone without spin runs straight into a pile on one spot; just after
  // the contacts, the pile and the striker together carry the striker's
  // momentum at most and less energy than it had.
  for (int pile : {2, 5, 15}) {
    const auto start = [&] {
      physics::Scene scene;
      for (int i = 0; i < pile; ++i) scene.place_at_rest(i, 2.375, 4.88);
      scene.release(pile, 2.375, 8.0, 0.0, -2.0, 0);
      return scene;
    };
    // Find the moment of the first contact to 1 ms; stop 1 ms before and after.
    double before = 1.3;
    for (physics::Scene probe = start(); physics::run_shot(probe, before + 0.001).collisions == 0;
         probe = start())
      before += 0.001;
    physics::Scene ahead = start();
    physics::run_shot(ahead, before);
    const physics::Kinematics striker = ahead.stones[pile].now;
    physics::Scene after = start();
    const physics::ShotOutcome outcome = physics::run_shot(after, before + 0.002);
    ASSERT_GE(outcome.collisions, 2) << pile;
    double px = 0, py = 0, energy = 0;
    for (int i = 0; i <= pile; ++i) {
      const physics::Kinematics& k = after.stones[i].now;
      px += k.vx;
      py += k.vy;
      energy += k.vx * k.vx + k.vy * k.vy;
    }
    // Friction takes a little over the 2 ms; no contact adds any.
    EXPECT_NEAR(px, striker.vx, 1e-3) << pile;
    EXPECT_NEAR(py, striker.vy, 0.02 * std::fabs(striker.vy)) << pile;
    EXPECT_LE(py, 0.0) << pile;
    EXPECT_LT(energy, striker.vx * striker.vx + striker.vy * striker.vy) << pile;
  }
}

TEST(WorkCap, StopsEveryStoneWhereItIsAndSaysSo) {
  // A shot that would rest short of the far hog line, just clear of a stone
  // (so its steps are short), stopped after two iterations: the stone is
  // still moving, so it stays in play unjudged.
  GameState short_draw = scenes::with_stones({{2.7f, 12.4f}});
  const physics::ShotOutcome stopped =
      physics::play_shot(short_draw, scenes::aim(2.375f, 12.5f, 1), -1, 2);
  EXPECT_EQ(stopped.end, physics::ShotEnd::kWorkCap);
  EXPECT_EQ(stopped.iterations, 2);
  EXPECT_EQ(short_draw.shot_num, 2);
  EXPECT_GT(short_draw.stones[1].y, 12.5f);
  EXPECT_LT(short_draw.stones[1].y, static_cast<float>(rules::sheet::kReleaseY));
  // Played to the end, the same shot rests short of the line and is removed.
  GameState played = scenes::with_stones({{2.7f, 12.4f}});
  EXPECT_EQ(physics::play_shot(played, scenes::aim(2.375f, 12.5f, 1), -1).end,
            physics::ShotEnd::kAtRest);
  EXPECT_TRUE(out_of_play(played.stones[1]));

  // A takeout stopped on its way: the stones ahead of it have not moved.
  const scenes::Scene scene = scenes::takeout_among_eight();
  GameState state = scene.state;
  EXPECT_EQ(physics::play_shot(state, scene.shot, -1, 3).end, physics::ShotEnd::kWorkCap);
  EXPECT_GT(state.stones[scene.state.shot_num].y, 5.0f);
  for (int i = 0; i < scene.state.shot_num; ++i) {
    EXPECT_EQ(state.stones[i].x, scene.state.stones[i].x);
    EXPECT_EQ(state.stones[i].y, scene.state.stones[i].y);
  }
}

TEST(Hostile, ZeroVelocityStoneIsRemovedShortOfTheHogLine) {
  GameState state = scenes::with_stones({});
  EXPECT_EQ(Simulation(&state, ShotVelocity{0.0f, 0.0f, 0}, 0.0f, 0, -1), 0);
  EXPECT_TRUE(out_of_play(state.stones[0]));
}

TEST(TimeLimit, StopsStonesWhereTheyAreAndDoesNotJudgeThem) {
  const ShotVelocity draw = scenes::aim(2.375f, 4.88f, 0);
  GameState at_start = scenes::with_stones({});
  Simulation(&at_start, draw, 0.0f, 0, 0);
  EXPECT_FLOAT_EQ(at_start.stones[0].x, static_cast<float>(rules::sheet::kReleaseX));
  EXPECT_FLOAT_EQ(at_start.stones[0].y, static_cast<float>(rules::sheet::kReleaseY));
  // At 5 s the stone is still short of the hog line and still moving: kept.
  GameState at_5s = scenes::with_stones({});
  Simulation(&at_5s, draw, 0.0f, 0, 5000);
  EXPECT_GT(at_5s.stones[0].y, 20.0f);
  EXPECT_LT(at_5s.stones[0].y, 33.0f);
}

}  // namespace
