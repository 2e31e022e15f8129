// The contact step: the impulse between two touching stones, equal-mass
// discs with restitution along the line of centres and no friction between
// them.
#pragma once

#include <cmath>

#include "physics/motion_law.h"

namespace physics {

// Euclidean length; plain sqrt, since hypot's overflow care is not needed for
// anything a float record can hold and costs several times as much.
inline double length(double x, double y) { return std::sqrt(x * x + y * y); }

inline constexpr double kRestitution = 0.9;
// Two stones touch, and a stone reaches a line, when the gap falls below this.
inline constexpr double kContactTolerance = 1e-6;

// If the stones touch and approach, exchanges the impulse along the line of
// centres (restitution kRestitution) and returns true. Momentum is kept and
// kinetic energy falls by the share that restitution takes.
bool exchange_impulse(Kinematics& a, Kinematics& b);

}  // namespace physics
