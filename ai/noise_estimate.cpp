#include "ai/noise_estimate.h"

#include <cmath>

#include "rules/sheet.h"

namespace ai {

namespace {

// Offsets below this are the rounding of float positions and velocities: an
// error of 0.05 m or more puts both axes this close with a chance below
// 1e-6.
constexpr double kRounding = 1e-4;

}  // namespace

void NoiseEstimate::Observe(const GameState& before, ShotTarget aimed, const GameState& now) {
  const int thrown = before.shot_num;
  // Step 1. The next turn of the same end: two stones later.
  if (now.current_end != before.current_end || now.shot_num != thrown + 2) return;
  // Step 2. Nothing that was in play moved, and the thrown stone is in play.
  for (int i = 0; i < thrown; ++i)
    if (now.stones[i].x != before.stones[i].x || now.stones[i].y != before.stones[i].y) return;
  const StonePosition rest = now.stones[thrown];
  if (rules::sheet::IsOutOfPlay(rest)) return;
  // Step 3. Where it rests against where it was aimed.
  ++observations_;
  if (std::fabs(static_cast<double>(rest.x) - aimed.x) < kRounding &&
      std::fabs(static_cast<double>(rest.y) - aimed.y) < kRounding)
    exact_shot_seen_ = true;
}

}  // namespace ai
