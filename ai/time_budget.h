// How much work a decision may take: simulations weighted by the stones in
// play (ShotWork), derived only
// from the clock that GO gives and the --move-time cap (so that one seed,
// position and GO give one shot), and a wall-clock safety stop that keeps a
// slow machine from losing on time.
#pragma once

#include <cstdint>

#include "sim/simulator.h"

namespace ai {

// Work a millisecond of thinking is planned at: a third of what one core of
// this machine does alone (about 3000 a millisecond), so that a move rarely
// reaches its safety stop while two games and other work share the cores.
inline constexpr double kWorkPerMs = 1000.0;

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
Budget PlanBudget(const GameState& state, int64_t clock_ms, int64_t move_time_ms);

}  // namespace ai
