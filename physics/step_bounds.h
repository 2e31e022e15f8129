// How far the shot loop may advance: time spans in which a gap certainly
// stays open, for a pair of stones and for a stone and the lines.
//
// Each bound takes the larger of two safe answers: the gap over the speed at
// which it can close at most (the stones' speeds), and the time until the
// present closing rate, with the accelerations bounded, could close it. A
// gap already within the contact tolerance counts as the tolerance, so that
// stones touching or leaving each other (or a line) never force vanishing
// steps. Before any of that, a bound looks at the whole remaining paths: a
// path of length L from A to its rest point B lies in the ellipse
// |P - A| + |P - B| <= L, and a pair or a line that the ellipses keep apart
// can never meet (the bound is then infinite).
#pragma once

#include <limits>

#include "physics/contact.h"
#include "physics/stone.h"

namespace physics {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Culling leaves this much beyond contact: a culled pair or line can never
// come within the contact tolerance either.
inline constexpr double kSlack = 2.0 * kContactTolerance;

// A time span from now in which the two stones certainly do not touch, or
// infinity when their remaining paths never can. At least one must move.
// The shot loop only wants the span when it is shorter than `shortest`, the
// shortest span found so far: a finite span that is certainly not shorter
// comes back as some value >= shortest, sparing the rest of the work.
double time_apart(const Stone& a, const Stone& b, double shortest = kInfinity);

// A time span in which a moving stone certainly stays clear of both side
// lines and the back line, or infinity when its remaining path cannot reach
// any of them; `shortest` as for time_apart.
double time_clear_of_lines(const Stone& stone, double shortest = kInfinity);

}  // namespace physics
