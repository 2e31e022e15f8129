#include "physics/stone.h"

#include <limits>

#include "physics/contact.h"

namespace physics {
namespace {

// Below this speed (m/s) a stone travels under 1e-20 m before it stops.
constexpr double kRestingSpeed = 1e-9;

}  // namespace

void place_at_rest(Stone& stone, double x, double y) {
  // The motion of a stone at rest is never read; only `now` is.
  stone.now = Kinematics{};
  stone.now.x = x;
  stone.now.y = y;
  stone.now.horizon = std::numeric_limits<double>::infinity();
  stone.now.moving = false;
}

void set_moving(Stone& stone, double x, double y, double vx, double vy, int spin, double t) {
  if (!(length(vx, vy) > kRestingSpeed)) {
    place_at_rest(stone, x, y);
    return;
  }
  stone.motion = start_motion(x, y, vx, vy, spin, t);
  advance_to(stone, t);
}

}  // namespace physics
