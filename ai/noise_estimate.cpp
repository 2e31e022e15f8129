#include "ai/noise_estimate.h"

#include <algorithm>
#include <cmath>

#include "sim/sheet.h"

namespace ai {

namespace {

// Shots seen before the estimate replaces the prior.
constexpr int kMinShots = 2;
// Offsets below this are the rounding of float positions and velocities: a
// sheet without error shows itself in one shot that rests where it was
// aimed (an error of 0.05 m or more would put both axes this close with a
// chance below 1e-6), whatever other shots show (stones that the other
// side's shot moved).
constexpr double kRounding = 1e-4;
// The median of |x| for a normal x, over its deviation.
constexpr double kMedianAbsoluteNormal = 0.6744897501960817;

}  // namespace

void NoiseEstimate::Observe(const GameState& before, ShotTarget aimed, const GameState& now) {
  const int thrown = before.shot_num;
  // Step 1. The next turn of the same end: two stones later.
  if (now.current_end != before.current_end || now.shot_num != thrown + 2) return;
  // Step 2. Nothing that was in play moved, and the thrown stone is in play.
  for (int i = 0; i < thrown; ++i)
    if (now.stones[i].x != before.stones[i].x || now.stones[i].y != before.stones[i].y) return;
  const StonePosition rest = now.stones[thrown];
  if (sheet::IsOutOfPlay(rest)) return;
  const double dx = std::fabs(static_cast<double>(rest.x) - aimed.x);
  const double dy = std::fabs(static_cast<double>(rest.y) - aimed.y);
  offsets_.push_back(dx);
  offsets_.push_back(dy);
  if (dx < kRounding && dy < kRounding) exact_shot_seen_ = true;
}

double NoiseEstimate::Sigma() const {
  if (exact_shot_seen_) return 0.0;
  if (Observations() < kMinShots) return prior_;
  std::vector<double> sorted = offsets_;
  const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
  std::nth_element(sorted.begin(), middle, sorted.end());
  return *middle / kMedianAbsoluteNormal;
}

}  // namespace ai
