#include "physics/out_of_play.h"

#include <cmath>

#include "physics/contact.h"

namespace curlsim {

bool is_in_play(StonePosition s) {
  if (!std::isfinite(s.x) || !std::isfinite(s.y)) return false;
  if (sheet::IsOutOfPlay(s)) return false;
  return left_line_gap(s.x) > 0.0 && right_line_gap(s.x) > 0.0 && back_line_gap(s.y) >= 0.0;
}

bool leaves_play(const Kinematics& k) {
  if (!std::isfinite(k.x) || !std::isfinite(k.y)) return true;
  // Far beyond anything a float record can hold sensibly.
  if (std::fabs(k.y) > 1e30) return true;
  if (left_line_gap(k.x) < kContactTolerance && (k.vx < 0.0 || left_line_gap(k.x) <= 0.0))
    return true;
  if (right_line_gap(k.x) < kContactTolerance && (k.vx > 0.0 || right_line_gap(k.x) <= 0.0))
    return true;
  return back_line_gap(k.y) < kContactTolerance && (k.vy < 0.0 || back_line_gap(k.y) < 0.0);
}

bool short_of_far_hog_line(double y) { return y > sheet::kFarHogLine - sheet::kStoneRadius; }

}  // namespace curlsim
