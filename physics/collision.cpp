#include "physics/collision.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/sheet.h"

namespace curlsim {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Culling leaves this much beyond contact: a culled pair can never come
// within the contact tolerance either.
constexpr double kSlack = 2.0 * kContactTolerance;

// Earliest time at which gap + rate t - accel t^2 / 2 can reach zero, for
// gap >= 0 (closing_rate > 0 means the gap is closing).
double quadratic_reach(double gap, double closing_rate, double accel) {
  if (accel <= 0.0) return closing_rate > 0.0 ? gap / closing_rate : kInfinity;
  const double root = std::sqrt(closing_rate * closing_rate + 2.0 * accel * gap);
  if (closing_rate > 0.0) return 2.0 * gap / (closing_rate + root);
  return (root - closing_rate) / accel;
}

}  // namespace

double surface_gap(const ContactBody& a, const ContactBody& b) {
  return length(b.x - a.x, b.y - a.y) - 2.0 * sheet::kStoneRadius;
}

double time_apart(const ContactBody& a, const ContactBody& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double distance = length(dx, dy);
  const double gap = distance - 2.0 * sheet::kStoneRadius;

  // Culling over the whole remaining paths. A path of length L from A to its
  // rest point B lies in the ellipse |P - A| + |P - B| <= L.
  if (!b.moving || !a.moving) {
    const ContactBody& mover = a.moving ? a : b;
    const ContactBody& still = a.moving ? b : a;
    const double focal_sum = length(still.x - mover.x, still.y - mover.y) +
                             length(still.x - mover.rest_x, still.y - mover.rest_y);
    if (focal_sum > mover.path_left + 4.0 * sheet::kStoneRadius + kSlack) return kInfinity;
  } else {
    // Each ellipse lies in the circle about the midpoint of its foci.
    const double mx = 0.5 * ((b.x + b.rest_x) - (a.x + a.rest_x));
    const double my = 0.5 * ((b.y + b.rest_y) - (a.y + a.rest_y));
    if (length(mx, my) > 0.5 * (a.path_left + b.path_left) + 2.0 * sheet::kStoneRadius + kSlack)
      return kInfinity;
  }
  // Stones already touching (or overlapping, as given) are separating, or
  // their contact would have been resolved: the step may let them close by
  // at most the contact tolerance, so they never force vanishing steps.
  const double room = std::max(gap, kContactTolerance);

  // The gap cannot close faster than the stones travel.
  const double by_travel = room / (a.speed + b.speed);
  // Nor faster than the present closing rate with the accelerations bounded.
  const double closing =
      distance > 0.0 ? -((b.vx - a.vx) * dx + (b.vy - a.vy) * dy) / distance : a.speed + b.speed;
  const double by_motion = std::min(quadratic_reach(room, closing, a.accel_bound + b.accel_bound),
                                    std::min(a.horizon, b.horizon));
  return std::max(by_travel, by_motion);
}

double time_clear_of_line(double gap, double closing_speed, const ContactBody& body) {
  // A stone at a line is moving away from it, or it would have left play.
  const double room = std::max(gap, kContactTolerance);
  const double by_travel = room / body.speed;
  const double by_motion =
      std::min(quadratic_reach(room, closing_speed, body.accel_bound), body.horizon);
  return std::max(by_travel, by_motion);
}

bool exchange_impulse(ContactBody& a, ContactBody& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double distance = length(dx, dy);
  if (!(distance > 0.0) || distance - 2.0 * sheet::kStoneRadius >= kContactTolerance) return false;
  const double nx = dx / distance;
  const double ny = dy / distance;
  const double approach = (a.vx - b.vx) * nx + (a.vy - b.vy) * ny;
  if (!(approach > 0.0)) return false;
  const double impulse = 0.5 * (1.0 + kRestitution) * approach;
  a.vx -= impulse * nx;
  a.vy -= impulse * ny;
  b.vx += impulse * nx;
  b.vy += impulse * ny;
  return true;
}

}  // namespace curlsim
