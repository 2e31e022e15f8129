// The closed-form engine against a fixed-step integrator of the same laws.
#include <gtest/gtest.h>

#include <cmath>

#include "curlsim/simulator.h"
#include "tests/support/reference_integrator.h"
#include "tests/support/scenes.h"

namespace {

// Fixed step of the reference integrator in seconds, the same for every scene and both tolerances
// below.
constexpr double kStep = 1e-4;  // 0.1 ms

void expect_agreement(const scenes::Scene& scene, double tolerance) {
  GameState engine = scene.state;
  // Error 0 and seed 0 play the shot as given, and -1 sets no time limit, so the engine and the
  // reference play the same undisturbed shot to rest.
  const int collisions = Simulation(&engine, scene.shot, 0.0f, 0, -1);
  // The reference starts from the untouched scene.state, since the engine played on its own copy.
  const reference::Result ref = reference::integrate_shot(scene.state, scene.shot, kStep);
  EXPECT_EQ(collisions, ref.collisions) << scene.name;
  // Only stones below shot_num, as read after the engine's shot, are compared; slots past it are
  // not checked.
  for (int i = 0; i < engine.shot_num; ++i) {
    const StonePosition a = engine.stones[i], b = ref.state.stones[i];
    EXPECT_NEAR(a.x, b.x, tolerance) << scene.name << " stone " << i;
    EXPECT_NEAR(a.y, b.y, tolerance) << scene.name << " stone " << i;
  }
}

TEST(Agreement, FreeShotsWithinOneMillimetre) {
  const scenes::Scene free_shots[] = {
      scenes::draw_into_empty_house(),
      scenes::draw_past_eight_stones(),
      {"draw curl 1 to the four-foot", scenes::with_stones({}), scenes::aim(1.8f, 5.4f, 1)},
      {"guard curl 0", scenes::with_stones({}), scenes::aim(2.9f, 8.5f, 0)},
      {"straight fast", scenes::with_stones({}), ShotVelocity{0.02f, -2.5f, 1}},
  };
  // Each coordinate may differ by 1e-3, the millimetre in the test's name.
  for (const auto& scene : free_shots) expect_agreement(scene, 1e-3);
}

TEST(Agreement, ShotsWithCollisionsWithinFiveMillimetres) {
  const scenes::Scene hits[] = {
      scenes::takeout_among_eight(),
      scenes::hit_into_cluster(),
      {"soft raise", scenes::with_stones({{2.3f, 7.5f}}), scenes::aim(2.3f, 5.5f, 0)},
      {"oblique tap", scenes::with_stones({{2.0f, 5.0f}}), scenes::aim(2.2f, 4.3f, 1)},
      {"double takeout", scenes::with_stones({{2.2f, 4.9f}, {2.6f, 4.3f}}),
       scenes::aim(2.3f, 1.0f, 1)},
  };
  // Five times the free-shot tolerance per coordinate: five millimetres.
  for (const auto& scene : hits) expect_agreement(scene, 5e-3);
}

}  // namespace
