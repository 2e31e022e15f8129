#include "regret/oracle_search.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "rules/sheet.h"

namespace regret {

namespace {

// The grid. Draws and guards: rest points over the play area in front of
// the back line. Hits: rest points behind it, in rows from a tap to full
// weight (71 m behind the tee, 3.7 m/s), finer across the sheet, where a heavy shot's line matters
// most.
constexpr double kDrawSpacingX = 0.075;
constexpr double kDrawSpacingY = 0.1;
constexpr double kDrawNearest = 2.95;   // y of the deepest draw row
constexpr double kDrawFarthest = 11.6;  // y of the shortest guard row
constexpr double kHitSpacingX = 0.025;
constexpr double kHitRows[] = {2.5,   2.0,   1.5,   1.0,   0.0,   -1.0,  -2.0,  -3.5,
                               -5.0,  -7.0,  -10.0, -13.0, -16.0, -20.0, -25.0, -30.0,
                               -35.0, -40.0, -45.0, -50.0, -55.0, -60.0, -66.0};
// Rest points this far outside the side lines still have paths that cross
// the sheet (a slow shot curls about a metre).
constexpr double kSideMargin = 0.6;

struct Arm {
  ShotTarget target{};
  double mean = -std::numeric_limits<double>::infinity();
};

ShotVelocity VelocityOf(ShotTarget t) {
  ShotVelocity v{};
  CreateShot(t, &v);
  return v;
}

std::vector<Arm> Grid() {
  std::vector<Arm> grid;
  for (const uint8_t curl : {uint8_t{0}, uint8_t{1}}) {
    for (double y = kDrawNearest; y <= kDrawFarthest; y += kDrawSpacingY)
      for (double x = -kSideMargin; x <= rules::sheet::kWidth + kSideMargin; x += kDrawSpacingX)
        grid.push_back({ShotTarget{static_cast<float>(x), static_cast<float>(y), curl}});
    for (const double y : kHitRows)
      for (double x = -kSideMargin; x <= rules::sheet::kWidth + kSideMargin; x += kHitSpacingX)
        grid.push_back({ShotTarget{static_cast<float>(x), static_cast<float>(y), curl}});
  }
  return grid;
}

// Values every arm on samples 0 to count - 1, on `threads` threads.
void Value(const GameState& position, std::vector<Arm>& arms, int count,
           const OracleSettings& settings, long& simulations) {
  std::atomic<size_t> next{0};
  const auto work = [&] {
    std::vector<int8_t> points(static_cast<size_t>(count));
    for (size_t a = next++; a < arms.size(); a = next++) {
      SamplePointsInto(position, VelocityOf(arms[a].target), settings.set, 0, points);
      arms[a].mean = SummarisePoints(points).mean;
    }
  };
  std::vector<std::jthread> pool;
  for (int t = 1; t < settings.threads; ++t) pool.emplace_back(work);
  work();
  pool.clear();
  simulations += static_cast<long>(arms.size()) * count;
}

void KeepBest(std::vector<Arm>& arms, int keep) {
  std::stable_sort(arms.begin(), arms.end(),
                   [](const Arm& a, const Arm& b) { return a.mean > b.mean; });
  if (arms.size() > static_cast<size_t>(keep)) arms.resize(static_cast<size_t>(keep));
}

// The step along the sheet for a rest point at `y`: a draw's weight error
// is a rest point moved by centimetres, a hit's by metres.
double StepY(double y) { return y >= kDrawNearest ? 0.05 : 0.25 + 0.05 * (kDrawNearest - y); }

// A compass search from `start`: the eight neighbours at the current steps,
// all valued on the same samples; move to the best if it gains, else halve
// the steps, down to a millimetre across.
Arm Refine(const GameState& position, Arm start, const OracleSettings& settings,
           long& simulations) {
  double step_x = 0.02;
  double scale_y = 1.0;
  Arm best = start;
  while (step_x >= 0.001) {
    std::vector<Arm> around;
    for (const int i : {-1, 0, 1})
      for (const int j : {-1, 0, 1}) {
        if (i == 0 && j == 0) continue;
        ShotTarget t = best.target;
        t.x = static_cast<float>(t.x + i * step_x);
        t.y = static_cast<float>(t.y + j * scale_y * StepY(t.y));
        around.push_back({t});
      }
    Value(position, around, settings.refine_samples, settings, simulations);
    KeepBest(around, 1);
    if (around.front().mean > best.mean) {
      best = around.front();
    } else {
      step_x /= 2.0;
      scale_y /= 2.0;
    }
  }
  return best;
}

}  // namespace

OracleResult FindBestLastStone(const GameState& position, const OracleSettings& settings) {
  assert(position.shot_num == kLastStone && settings.threads >= 1);
  OracleResult result;
  // Step 1. The whole grid on a few samples each.
  std::vector<Arm> arms = Grid();
  Value(position, arms, settings.screen_samples, settings, result.simulations);
  KeepBest(arms, settings.keep_after_screen);
  // Step 2. The best again on more samples (the first ones included: the
  // same samples for all).
  Value(position, arms, settings.second_samples, settings, result.simulations);
  KeepBest(arms, settings.keep_to_refine);
  // Step 3. Each refined locally, valued on the refinement's samples.
  Value(position, arms, settings.refine_samples, settings, result.simulations);
  for (Arm& arm : arms) arm = Refine(position, arm, settings, result.simulations);
  KeepBest(arms, settings.finalists);
  // Step 4. The finalists on the final samples; the best of them wins.
  Value(position, arms, settings.final_samples, settings, result.simulations);
  KeepBest(arms, 1);
  result.target = arms.front().target;
  result.velocity = VelocityOf(result.target);
  std::vector<int8_t> points(static_cast<size_t>(settings.final_samples));
  SamplePointsInto(position, result.velocity, settings.set, 0, points);
  result.value = SummarisePoints(points);
  return result;
}

}  // namespace regret
