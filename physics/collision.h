// Stone-to-stone contact: impulses between equal-mass discs, and the bounds
// that say how long two stones certainly stay apart.
#pragma once

#include <cmath>

namespace curlsim {

// Euclidean length; plain sqrt, since hypot's overflow care is not needed for
// anything a float record can hold and costs several times as much.
inline double length(double x, double y) { return std::sqrt(x * x + y * y); }

inline constexpr double kRestitution = 0.9;
inline constexpr double kContactTolerance = 1e-6;  // gap at which a contact resolves

// The part of a stone's state that contact needs.
struct ContactBody {
  double x, y, vx, vy;
  double speed;
  double path_left;    // 0 at rest
  double accel_bound;  // 0 at rest
  double horizon;      // time over which accel_bound holds; infinite at rest
  double rest_x, rest_y;
  bool moving;
};

// Gap between the surfaces of two stones (negative when they overlap).
double surface_gap(const ContactBody& a, const ContactBody& b);

// A time span from now in which the two stones certainly do not touch, or
// infinity when they never can on their present paths. At least one must move.
double time_apart(const ContactBody& a, const ContactBody& b);

// A time span in which a moving stone certainly keeps a gap to a line, given
// its distance to the line (gap), its speed toward it, and its path bounds.
double time_clear_of_line(double gap, double closing_speed, const ContactBody& body);

// If the stones touch and approach, exchanges the impulse along the line of
// centres (restitution kRestitution, no friction) and returns true.
bool exchange_impulse(ContactBody& a, ContactBody& b);

}  // namespace curlsim
