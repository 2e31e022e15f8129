// One stone during a shot: its motion, and where it is at the shot loop's
// current time.
#pragma once

#include "physics/motion_law.h"

namespace physics {

// Plain data, left unset until the shot puts the stone in play.
struct Stone {
  Motion motion;   // while it moves, and after; the rest point is rest_x, rest_y
  Kinematics now;  // at the shot loop's current time
};

// Puts a stone at rest at (x, y).
void place_at_rest(Stone& stone, double x, double y);

// Sets a stone moving from (x, y) with the given velocity and spin at time t;
// a speed too small to carry it anywhere leaves it at rest there.
void set_moving(Stone& stone, double x, double y, double vx, double vy, int spin, double t);

// Moves the stone to time t along its motion.
inline void advance_to(Stone& stone, double t) { stone.now = evaluate(stone.motion, t); }

}  // namespace physics
