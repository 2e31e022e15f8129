#include "tactics/path_offset.h"

#include <cassert>

#include "curlsim/simulator.h"
#include "rules/sheet.h"

namespace tactics {

double MeasurePathOffset(double beyond, uint8_t curl) {
  ShotVelocity velocity{};
  const ShotTarget target{static_cast<float>(rules::sheet::kTeeX),
                          static_cast<float>(rules::sheet::kTeeY - beyond), curl};
  CreateShot(target, &velocity);
  const auto at = [&velocity](int32_t ms) {
    GameState state{};
    const int played = Simulation(&state, velocity, 0.0f, 0, ms);
    assert(played >= 0);
    (void)played;
    return state.stones[0];
  };
  const auto past = [](StonePosition s) {
    return rules::sheet::IsOutOfPlay(s) || s.y <= rules::sheet::kTee.y;
  };
  // Step 1. The first millisecond at or past the tee line (a stone removed
  // behind the back line is past it): the stone is released before it and
  // rests, or is removed, well within a minute.
  int32_t before = 0, after = 60'000;
  assert(!past(at(before)) && past(at(after)));
  while (after - before > 1) {
    const int32_t mid = before + (after - before) / 2;
    (past(at(mid)) ? after : before) = mid;
  }
  // Step 2. Interpolate across that millisecond.
  const StonePosition a = at(before), b = at(after);
  if (rules::sheet::IsOutOfPlay(b) || a.y == b.y) return a.x - rules::sheet::kTeeX;
  const double f = (a.y - rules::sheet::kTeeY) / (static_cast<double>(a.y) - b.y);
  return a.x + f * (static_cast<double>(b.x) - a.x) - rules::sheet::kTeeX;
}

}  // namespace tactics
