// The event-driven simulation of one shot on a set of stones.
#pragma once

#include <array>

#include "physics/collision.h"
#include "physics/motion.h"

namespace curlsim {

inline constexpr int kStoneCount = 16;
// Hard cap on the iterations of one shot, so that no input can hang a caller.
inline constexpr int kIterationCap = 20000;

struct Body {
  bool in_play = false;
  ContactBody contact{};
  Motion motion{};
};

struct Scene {
  std::array<Body, kStoneCount> bodies{};
  int thrown = -1;  // index of the thrown stone
};

struct ShotOutcome {
  int collisions = 0;
  int iterations = 0;
  bool completed = false;  // every stone came to rest
};

// Puts a stone in play at rest.
void place_at_rest(Body& body, double x, double y);

// Sets a stone moving from (x, y) with the given velocity and spin at time t.
void set_moving(Body& body, double x, double y, double vx, double vy, int spin, double t);

// Runs the shot until every stone rests, or until time_limit seconds after
// the release when time_limit >= 0. Stones leaving play get in_play = false.
ShotOutcome run_shot(Scene& scene, double time_limit);

}  // namespace curlsim
