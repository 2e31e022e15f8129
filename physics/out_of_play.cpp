/*
 * Decides from the line gaps whether a recorded stone is in play, whether a moving stone leaves
 * play now, where a stone that nothing can touch ends, and the far hog line rule.
 */
#include "physics/out_of_play.h"

#include <algorithm>
#include <cmath>

#include "physics/contact.h"

namespace physics {

bool is_in_play(StonePosition s) {
  if (!std::isfinite(s.x) || !std::isfinite(s.y)) return false;
  if (rules::sheet::IsOutOfPlay(s)) return false;
  return left_line_gap(s.x) > 0.0 && right_line_gap(s.x) > 0.0 && back_line_gap(s.y) >= 0.0;
}

bool leaves_play(const Kinematics& k) {
  if (!std::isfinite(k.x) || !std::isfinite(k.y)) return true;
  // Far beyond anything a float record can hold sensibly.
  if (std::fabs(k.y) > 1e30) return true;
  // A stone within the contact tolerance of a side line leaves only while heading toward that
  // line, unless its gap is already 0 or less.
  if (left_line_gap(k.x) < kContactTolerance && (k.vx < 0.0 || left_line_gap(k.x) <= 0.0))
    return true;
  if (right_line_gap(k.x) < kContactTolerance && (k.vx > 0.0 || right_line_gap(k.x) <= 0.0))
    return true;
  return back_line_gap(k.y) < kContactTolerance && (k.vy < 0.0 || back_line_gap(k.y) < 0.0);
}

Fate fate_when_untouched(const Motion& m, bool clear_of_lines) {
  // The negated comparisons also send a NaN rest point to kUndecided.
  if (!(std::fabs(m.rest_x) < 1e29) || !(std::fabs(m.rest_y) < 1e29)) return Fate::kUndecided;
  if (clear_of_lines) return Fate::kRests;
  if (m.spin != 0) return Fate::kUndecided;
  const double gap =
      std::min({left_line_gap(m.rest_x), right_line_gap(m.rest_x), back_line_gap(m.rest_y)});
  if (gap < 0.0) return Fate::kLeavesPlay;
  // A rest gap from 0 up to just below kContactTolerance stays undecided.
  return gap >= kContactTolerance ? Fate::kRests : Fate::kUndecided;
}

bool short_of_far_hog_line(double y) {
  return y > rules::sheet::kFarHogLine - rules::sheet::kStoneRadius;
}

}  // namespace physics
