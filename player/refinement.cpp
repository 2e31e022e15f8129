#include <cassert>

#include "player/house_evaluation.h"
#include "player/process_clock.h"
#include "player/shot_search.h"

namespace player {

namespace {

constexpr float kLatticeStep = 0.035f;
constexpr float kTimeReserve = 400.0f;  // ms kept back from the allowance

// Elapsed milliseconds since start_clock, as the clock's ticks (1000 a
// second) pass through single precision, truncated toward zero. Like all of
// the player's arithmetic this is single precision on purpose: the round trip
// through seconds decides the last millisecond the same way on every build
// (251 ms count as 250), and the time check depends on it.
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

void RefineShot(BestShot& best, const RefineNode& node, const RefineSetting& setting,
                RefineBudgets& budgets) {
  assert(node.y_sign == -1 || node.y_sign == 1);
  const auto [x, y, direction, y_sign] = node;
  const GameState& state = setting.state;

  // Step 1. Elapsed time since the "GO" line was read.
  const int64_t elapsed = ElapsedMilliseconds(setting.start_clock);

  // Step 2. Shots the side still has to play in the game, this one included.
  const int64_t shots_left = ShotsLeftForSide(state);

  // Step 3. This shot's share of the side's time, in whole milliseconds: the
  // player has always divided so, and its replies must not move.
  // NOLINTNEXTLINE(bugprone-integer-division)
  const float allowance = static_cast<float>(setting.own_time / shots_left);

  // Step 4. Out of nodes or out of time: leave everything as it is.
  if (budgets.tree <= 0 || budgets.total <= 0) return;
  if (allowance - static_cast<float>(elapsed) < kTimeReserve) return;

  // Step 5. Curl 0 at this point.
  const float value0 = PositionValue(SimulateShot(state, x, y, 0), setting.side);

  // Step 6. Curl 1 at this point.
  const float value1 = PositionValue(SimulateShot(state, x, y, 1), setting.side);

  // Step 7. Record the point against the reference as it stands; a later
  // curl-1 success wins over curl 0 even when curl 0 was higher. On purpose:
  // each curl only has to beat the sweep's best, not the other curl, and
  // this is how the player has always chosen; its tests pin it.
  const float reference = best.value;
  if (value0 > reference) best = BestShot{x, y, 0.0f, best.value};
  if (value1 > reference) best = BestShot{x, y, 1.0f, best.value};

  // Step 8. Every evaluated node costs one unit of each budget.
  --budgets.tree;
  --budgets.total;

  // Step 9. Go deeper only while the point stays promising.
  const float better = value0 > value1 ? value0 : value1;
  if (!(better > kPromisingFraction * best.value)) return;

  // Step 10. From a -1 node, the child one lattice step to the left and
  // further in y, with its whole subtree.
  const float child_y = y + static_cast<float>(y_sign) * kLatticeStep;
  if (direction == -1) RefineShot(best, {x - kLatticeStep, child_y, -1, y_sign}, setting, budgets);

  // Step 11. The child one lattice step to the right and further in y.
  RefineShot(best, {x + kLatticeStep, child_y, +1, y_sign}, setting, budgets);
}

}  // namespace player
