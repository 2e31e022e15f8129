#include "ai/time_budget.h"

#include <algorithm>
#include <cassert>

#include "rules/rules.h"

namespace ai {

namespace {

// At least this much work, however short the clock: a move is a search.
constexpr long kMinWork = 2000;
// A move may use up to this share of the clock left before its safety stop.
constexpr double kSafetyShare = 0.2;
// A move stops at this multiple of its plan (plus a little).
constexpr double kSafetyFactor = 2.5;
constexpr int64_t kSafetySlackMs = 30;
// Reserve shots in the share of the clock (extra ends, slow moves).
constexpr int kReserveShots = 2;

// The weight of a stone by the stones thrown after it in the end: the last
// ones decide it.
double Importance(int stones_after) {
  if (stones_after <= 3) return 0.85;
  if (stones_after <= 9) return 0.7;
  return 0.5;
}

}  // namespace

Budget PlanBudget(const GameState& state, int64_t clock_ms, int64_t move_time_ms,
                  rules::RuleSet rules) {
  const int last = rules::LastDeliveredStone(rules);
  assert(state.shot_num >= rules::FirstDeliveredStone(rules) && state.shot_num <= last &&
         move_time_ms >= 0);
  const int64_t clock = std::max<int64_t>(clock_ms, 0);
  // Step 1. The thrower's shots left: this end's, then half the delivered
  // stones of each later end.
  const int stones_after = last - state.shot_num;
  const int this_end = (stones_after + 2) / 2;
  const int later_ends = std::max(0, state.last_end - state.current_end);
  const int shots_left = this_end + rules::DeliveredStones(rules) / 2 * later_ends + kReserveShots;
  // Step 2. The share of the clock, capped (unless the cap is 0), weighted
  // by the stone.
  const double share = static_cast<double>(clock) / shots_left;
  const double cap =
      move_time_ms == kSpendTheClock ? 1.5 * share : static_cast<double>(move_time_ms);
  const double planned = Importance(stones_after) * std::min(cap, 1.5 * share);
  Budget budget;
  budget.planned_ms = static_cast<int64_t>(planned);
  budget.work = std::max(kMinWork, static_cast<long>(planned * kWorkPerMs));
  // Step 3. The safety stop: a multiple of the plan, never past the cap on
  // a move nor more than a fifth of the clock left.
  budget.safety_ms = std::min({static_cast<int64_t>(kSafetyFactor * planned) + kSafetySlackMs,
                               move_time_ms == kSpendTheClock ? INT64_MAX : move_time_ms,
                               static_cast<int64_t>(kSafetyShare * static_cast<double>(clock))});
  return budget;
}

}  // namespace ai
