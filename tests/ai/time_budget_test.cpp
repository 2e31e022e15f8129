// The work of a move: from the GO clock and the cap alone, the late stones
// of an end weighted up, a safety stop that can never spend the clock.
#include "ai/time_budget.h"

#include <gtest/gtest.h>

namespace ai {
namespace {

GameState At(int shot_num, int current_end, int last_end = 9) {
  GameState state{};
  state.shot_num = shot_num;
  state.current_end = current_end;
  state.last_end = last_end;
  return state;
}

TEST(TimeBudget, FromTheClockAndTheCap) {
  struct Case {
    const char* name;
    GameState state;
    int64_t clock_ms, move_time_ms;
    int64_t least_planned_ms, most_planned_ms;
    rules::RuleSet rules = rules::RuleSet::kStandard;
  };
  const Case cases[] = {
      // The default clock: the cap decides, late stones get most of it.
      {"default clock, last stone", At(15, 0), 2'280'000, 1000, 800, 1000},
      {"default clock, first stone", At(0, 0), 2'280'000, 1000, 400, 600},
      {"tournament cap", At(13, 4), 1'200'000, 200, 150, 200},
      // A short clock: a share of what is left (20 s for the game).
      {"20 s for the game", At(1, 0), 20'000, 1000, 100, 300},
      {"last stone of the game", At(15, 9), 3'000, 1000, 100, 2'000},
      {"no clock left", At(7, 5), 0, 1000, 0, 0},
      // No cap: the share of the clock alone (2280 s over 82 shots, times 1.5).
      {"spend the clock, last stone", At(15, 0), 2'280'000, kSpendTheClock, 30'000, 40'000},
      {"spend the clock, 20 s", At(1, 0), 20'000, kSpendTheClock, 100, 300},
      // Mixed doubles: five stones a team an end (1320 s over 42 shots, times
      // 1.5, times 0.7 for the first delivered stone).
      {"mixed doubles, first stone", At(2, 0, 7), 1'320'000, kSpendTheClock, 30'000, 36'000,
       rules::RuleSet::kMixedDoubles},
      {"mixed doubles, last stone", At(11, 7, 7), 20'000, 1000, 100, 1000,
       rules::RuleSet::kMixedDoubles},
  };
  for (const Case& c : cases) {
    const Budget b = PlanBudget(c.state, c.clock_ms, c.move_time_ms, c.rules);
    EXPECT_GE(b.planned_ms, c.least_planned_ms) << c.name;
    EXPECT_LE(b.planned_ms, c.most_planned_ms) << c.name;
    if (c.move_time_ms != kSpendTheClock) {
      EXPECT_LE(b.planned_ms, c.move_time_ms) << c.name;
      EXPECT_LE(b.safety_ms, c.move_time_ms) << c.name;
    }
    EXPECT_GT(b.work, 0) << c.name;
    // The safety stop never takes more than a fifth of the clock left.
    EXPECT_LE(b.safety_ms * 5, c.clock_ms) << c.name;
    EXPECT_GE(b.safety_ms, 0) << c.name;
  }
}

TEST(TimeBudget, SameClockSameWork) {
  EXPECT_EQ(PlanBudget(At(9, 3), 500'000, 300).work, PlanBudget(At(9, 3), 500'000, 300).work);
  EXPECT_LT(PlanBudget(At(9, 3), 500'000, 100).work, PlanBudget(At(9, 3), 500'000, 300).work);
}

}  // namespace
}  // namespace ai
