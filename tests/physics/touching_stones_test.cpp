// Stones given touching one another: rows, rings and clusters that a shot
// presses on or drives into. Such input costs bounded work, and leaves the
// stones where stones can be.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "curlsim/simulator.h"
#include "physics/play_shot.h"
#include "rules/sheet.h"
#include "tests/support/scenes.h"

namespace {

// Every stone written is out of play at (0, 0) or on the sheet, and no two
// stones in play overlap by more than the rounding of float positions.
void expect_sane_stones(const GameState& state, const std::string& what) {
  for (int i = 0; i < state.shot_num; ++i) {
    const StonePosition a = state.stones[i];
    ASSERT_TRUE(std::isfinite(a.x) && std::isfinite(a.y)) << what << " stone " << i;
    if (rules::sheet::IsOutOfPlay(a)) continue;
    EXPECT_GT(a.x, 0.0f) << what << " stone " << i;
    EXPECT_LT(a.x, static_cast<float>(rules::sheet::kWidth)) << what << " stone " << i;
    for (int j = i + 1; j < state.shot_num; ++j) {
      const StonePosition b = state.stones[j];
      if (rules::sheet::IsOutOfPlay(b)) continue;
      EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 2 * rules::sheet::kStoneRadius - 1e-5)
          << what << " stones " << i << " and " << j;
    }
  }
}

TEST(TouchingStones, DrawPressingOnARowTouchesItAboutOnceAStep) {
  // The draw curls along the row's last stone, touching it at every step.
  // Each touch leaves that stone creeping against its neighbour; were the
  // creep passed on, every step would cost a contact per pair of the row, and
  // more per pass (a row of 12: 66 a step).
  for (int count : {3, 10, 11, 12}) {
    const scenes::Scene scene = scenes::draw_pressing_on_row(count);
    GameState state = scene.state;
    const physics::ShotOutcome outcome = physics::play_shot(state, scene.shot, -1);
    ASSERT_GE(outcome.iterations, 1000) << scene.name << ": the draw no longer presses on the row";
    // Its slide along the last stone is longer than any of play: the
    // iteration cap may end it, never the collision cap.
    EXPECT_LE(outcome.iterations, physics::kIterationCap) << scene.name;
    EXPECT_LE(outcome.collisions, 2 * outcome.iterations) << scene.name;
    EXPECT_EQ(state.shot_num, count + 1) << scene.name;
    expect_sane_stones(state, scene.name);
    // The C surface gives the same count and the same bytes.
    GameState again = scene.state;
    const int expected = outcome.end == physics::ShotEnd::kWorkCap ? -2 : outcome.collisions;
    EXPECT_EQ(Simulation(&again, scene.shot, 0.0f, 0, -1), expected) << scene.name;
    EXPECT_EQ(std::memcmp(&again, &state, sizeof state), 0) << scene.name;
  }
}

TEST(TouchingStones, HostileLayoutsEndWithinTheWorkCap) {
  // Shots found by a sweep of draws and hits over each layout, among the
  // costliest for it. Jammed stones that move as one at walking pace touch
  // at every step, several pairs at once, until the collision cap stops
  // them; slides along a layout longer than any of play meet the iteration
  // cap; the others come to rest.
  struct Case {
    scenes::Scene scene;
    physics::ShotEnd end;
  };
  using scenes::with_stones;
  const Case cases[] = {
      {scenes::draw_jamming_touching_ring(), physics::ShotEnd::kWorkCap},
      {{"draw jamming a ring of 15 from the other side",
        with_stones(scenes::touching_ring(15)),
        {-0.0282199197f, -2.11833453f, 0}},
       physics::ShotEnd::kWorkCap},
      {{"draw to a ring of 12", with_stones(scenes::touching_ring(12)), {0.0f, -2.3f, 1}},
       physics::ShotEnd::kAtRest},
      {{"draw curling along a square of 15",
        with_stones(scenes::touching_square()),
        {0.112855881f, -2.11134338f, 1}},
       physics::ShotEnd::kWorkCap},
      {{"draw curling along a hexagon of 15",
        with_stones(scenes::touching_hexagon()),
        {0.0880956054f, -2.12925792f, 1}},
       physics::ShotEnd::kWorkCap},
      {{"draw curling along a diagonal line of 5",
        with_stones(scenes::touching_line(5, 1.0, 3.4, 45)),
        {0.0588943772f, -2.13870239f, 1}},
       physics::ShotEnd::kWorkCap},
      {{"hit at 6 m/s into a line of 15 down the centre",
        with_stones(scenes::touching_line(15, rules::sheet::kTeeX, 4.0, 90)),
        {0.0f, -6.0f, 0}},
       physics::ShotEnd::kAtRest},
  };
  for (const Case& c : cases) {
    const scenes::Scene& scene = c.scene;
    GameState state = scene.state;
    const physics::ShotOutcome outcome = physics::play_shot(state, scene.shot, -1);
    EXPECT_EQ(outcome.end, c.end) << scene.name;
    EXPECT_LE(outcome.iterations, physics::kIterationCap) << scene.name;
    // The cap stops the loop after the iteration that reached it, whose
    // contacts are a few dozen at most here.
    EXPECT_LT(outcome.collisions, physics::kCollisionCap + 100) << scene.name;
    if (c.end == physics::ShotEnd::kWorkCap) {
      EXPECT_TRUE(outcome.collisions >= physics::kCollisionCap ||
                  outcome.iterations == physics::kIterationCap)
          << scene.name;
    }
    EXPECT_EQ(state.shot_num, scene.state.shot_num + 1) << scene.name;
    expect_sane_stones(state, scene.name);
    // The C surface: the count, or -2 at the work cap, and the same bytes.
    GameState again = scene.state;
    const int expected = outcome.end == physics::ShotEnd::kWorkCap ? -2 : outcome.collisions;
    EXPECT_EQ(Simulation(&again, scene.shot, 0.0f, 0, -1), expected) << scene.name;
    EXPECT_EQ(std::memcmp(&again, &state, sizeof state), 0) << scene.name;
  }
}

}  // namespace
