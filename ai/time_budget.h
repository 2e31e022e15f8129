// How much work a decision may take: simulations weighted by the stones in
// play (ShotWork), derived only
// from the clock that GO gives and the --move-time cap (so that one seed,
// position and GO give one shot), and a wall-clock safety stop that keeps a
// slow machine from losing on time.
#pragma once

#include <cstdint>

#include "curlsim/simulator.h"
#include "rules/rule_set.h"

namespace ai {

// Work a millisecond of thinking is planned at: below the slowest pace seen
// on this 2-core machine (at --move-time 200, two games at once: 5300 a
// millisecond in the slowest of 300 moves, 9000 the median; the hammer's
// last stones of the regret benchmark, whose heavy hits crowd the house:
// 2656 in the slowest of 260, 6100 the median), so that a tournament at
// concurrency 2 does not reach the safety stop and its games replay from
// their seeds.
inline constexpr double kWorkPerMs = 2000.0;

// A cap on a move of 0: no cap, the share of the clock decides alone.
inline constexpr int64_t kSpendTheClock = 0;

struct Budget {
  long work = 0;
  int64_t planned_ms = 0;  // what the work is planned to take
  int64_t safety_ms = 0;   // the search stops after this long, whatever is left: never
                           // past the cap on a move, nor a fifth of the clock
};

// The budget for the shot about to be thrown in `state`, with `clock_ms`
// left to the thrower for the game and moves capped at `move_time_ms`. The
// clock is shared over the thrower's shots left in the game (and two more
// in reserve); the stones late in an end, which decide it, get most of the
// share (or of the cap, unless it is kSpendTheClock), the early ones half of
// it. The plan stays below the
// cap, so that a slower machine rarely meets the safety stop.
Budget PlanBudget(const GameState& state, int64_t clock_ms, int64_t move_time_ms,
                  rules::RuleSet rules = rules::RuleSet::kStandard);

}  // namespace ai
