#include "eval/house_evaluation.h"
#include "search/process_clock.h"
#include "search/shot_search.h"

namespace {

constexpr float kLatticeStep = 0.035f;
constexpr float kTimeReserve = 400.0f;  // ms kept back from the allowance

// Elapsed milliseconds since start_clock, as the clock's ticks (1000 a
// second) pass through single precision, truncated toward zero.
int64_t ElapsedMilliseconds(int32_t start_clock) {
  const int64_t difference =
      static_cast<int64_t>(ProcessClockMilliseconds()) - static_cast<int64_t>(start_clock);
  float seconds = static_cast<float>(difference) / 1000.0f;
  seconds = seconds * 1000.0f;
  return static_cast<int64_t>(seconds);
}

}  // namespace

int64_t ShotsLeftForSide(const GameState& state) {
  // Eight for each end from the current one to the last, less those the side
  // has thrown in this end. Computed in 64 bits: the fields are unbounded.
  const int64_t shots =
      8 * (static_cast<int64_t>(state.last_end) - state.current_end) + 8 - state.shot_num / 2;
  return shots > 0 ? shots : 1;
}

void RefineShot(BestShot& best, int32_t direction, float x, float y, GameState state,
                int32_t y_sign, int32_t& tree_budget, int32_t& total_budget, int32_t side,
                int32_t own_time, int32_t start_clock) {
  // Step 1-3. Elapsed time against this shot's share of the side's time.
  const int64_t elapsed = ElapsedMilliseconds(start_clock);
  const float allowance = static_cast<float>(own_time / ShotsLeftForSide(state));

  // Step 4. Out of nodes or out of time: leave everything as it is.
  if (tree_budget <= 0 || total_budget <= 0) return;
  if (allowance - static_cast<float>(elapsed) < kTimeReserve) return;

  // Step 5-6. Both curls at this point, curl 0 first.
  const float value0 = PositionValue(SimulateShot(state, x, y, 0), side);
  const float value1 = PositionValue(SimulateShot(state, x, y, 1), side);

  // Step 7. Record the point against the reference as it stands; a later
  // curl-1 success wins over curl 0 even when curl 0 was higher.
  const float reference = best.value;
  if (value0 > reference) best = BestShot{x, y, 0.0f, best.value};
  if (value1 > reference) best = BestShot{x, y, 1.0f, best.value};

  // Step 8. Every evaluated node costs one unit of each budget.
  --tree_budget;
  --total_budget;

  // Step 9. Go deeper only while the point stays promising.
  const float better = value0 > value1 ? value0 : value1;
  if (!(better > kPromisingFraction * best.value)) return;

  // Step 10-11. Children one lattice step further in y: the x - step child
  // (and its whole subtree) only from a -1 node, then the x + step child.
  const float child_y = y + static_cast<float>(y_sign) * kLatticeStep;
  if (direction == -1)
    RefineShot(best, -1, x - kLatticeStep, child_y, state, y_sign, tree_budget, total_budget, side,
               own_time, start_clock);
  RefineShot(best, +1, x + kLatticeStep, child_y, state, y_sign, tree_budget, total_budget, side,
             own_time, start_clock);
}
