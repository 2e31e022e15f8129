/*
 * Tests stones against the side, back and far hog lines through the centre gaps.
 */
#include "physics/rules.h"

#include <cmath>

namespace curlsim {

bool is_in_play(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  // A stone stored at (0, 0) counts as out of play.
  if (x == 0.0 && y == 0.0) return false;
  return left_line_gap(x) > 0.0 && right_line_gap(x) > 0.0 && back_line_gap(y) >= 0.0;
}

bool short_of_far_hog_line(double y) { return y > sheet::kFarHogLine - sheet::kStoneRadius; }

}  // namespace curlsim
