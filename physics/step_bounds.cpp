#include "physics/step_bounds.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "physics/out_of_play.h"
#include "rules/sheet.h"

namespace physics {
namespace {

// Earliest time at which gap + rate t - accel t^2 / 2 can reach zero, for
// gap >= 0 (closing_rate > 0 means the gap is closing).
double quadratic_reach(double gap, double closing_rate, double accel) {
  if (accel <= 0.0) return closing_rate > 0.0 ? gap / closing_rate : kInfinity;
  const double root = std::sqrt(closing_rate * closing_rate + 2.0 * accel * gap);
  if (closing_rate > 0.0) return 2.0 * gap / (closing_rate + root);
  return (root - closing_rate) / accel;
}

// One line: `gap` is the centre's distance to where the stone would leave
// play, `closing_speed` its speed toward it.
double time_clear_of_line(double gap, double closing_speed, const Kinematics& k, double shortest) {
  // A stone at a line is moving away from it, or it would have left play.
  const double room = std::max(gap, kContactTolerance);
  const double by_travel = room / k.speed;
  if (by_travel >= shortest) return by_travel;
  const double by_motion = std::min(quadratic_reach(room, closing_speed, k.accel_bound), k.horizon);
  return std::max(by_travel, by_motion);
}

}  // namespace

double time_apart(const Stone& sa, const Stone& sb, double shortest) {
  const Kinematics& a = sa.now;
  const Kinematics& b = sb.now;
  assert(a.moving || b.moving);
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double distance = length(dx, dy);
  const double gap = distance - 2.0 * rules::sheet::kStoneRadius;

  // Culling over the whole remaining paths.
  if (!b.moving || !a.moving) {
    const Stone& mover = a.moving ? sa : sb;
    const Stone& still = a.moving ? sb : sa;
    const double focal_sum =
        length(still.now.x - mover.now.x, still.now.y - mover.now.y) +
        length(still.now.x - mover.motion.rest_x, still.now.y - mover.motion.rest_y);
    if (focal_sum > mover.now.path_left + 4.0 * rules::sheet::kStoneRadius + kSlack)
      return kInfinity;
  } else {
    // Each ellipse lies in the circle about the midpoint of its foci.
    const double mx = 0.5 * ((b.x + sb.motion.rest_x) - (a.x + sa.motion.rest_x));
    const double my = 0.5 * ((b.y + sb.motion.rest_y) - (a.y + sa.motion.rest_y));
    if (length(mx, my) >
        0.5 * (a.path_left + b.path_left) + 2.0 * rules::sheet::kStoneRadius + kSlack)
      return kInfinity;
  }
  const double room = std::max(gap, kContactTolerance);
  const double by_travel = room / (a.speed + b.speed);
  if (by_travel >= shortest) return by_travel;  // the result is at least this
  const double closing =
      distance > 0.0 ? -((b.vx - a.vx) * dx + (b.vy - a.vy) * dy) / distance : a.speed + b.speed;
  const double by_motion = std::min(quadratic_reach(room, closing, a.accel_bound + b.accel_bound),
                                    std::min(a.horizon, b.horizon));
  return std::max(by_travel, by_motion);
}

double time_clear_of_lines(const Stone& stone, double shortest) {
  const Kinematics& k = stone.now;
  assert(k.moving);
  const double dx = stone.motion.rest_x - k.x;
  const double dy = stone.motion.rest_y - k.y;
  const double chord = length(dx, dy);
  const double a = 0.5 * k.path_left + kSlack;
  const double b2 = std::max(a * a - 0.25 * chord * chord, 0.0);
  const double ux = chord > 0.0 ? dx / chord : 1.0;
  const double uy = chord > 0.0 ? dy / chord : 0.0;
  const double extent_x = std::sqrt(a * a * ux * ux + b2 * uy * uy);
  const double extent_y = std::sqrt(a * a * uy * uy + b2 * ux * ux);
  const double mid_x = 0.5 * (k.x + stone.motion.rest_x);
  const double mid_y = 0.5 * (k.y + stone.motion.rest_y);

  double t = kInfinity;
  if (left_line_gap(mid_x - extent_x) <= 0.0)
    t = std::min(t, time_clear_of_line(left_line_gap(k.x), -k.vx, k, std::min(t, shortest)));
  if (right_line_gap(mid_x + extent_x) <= 0.0)
    t = std::min(t, time_clear_of_line(right_line_gap(k.x), k.vx, k, std::min(t, shortest)));
  if (back_line_gap(mid_y - extent_y) <= 0.0)
    t = std::min(t, time_clear_of_line(back_line_gap(k.y), -k.vy, k, std::min(t, shortest)));
  return t;
}

}  // namespace physics
