#include "ai/position_value.h"

#include <cassert>

#include "ai/execution.h"
#include "ai/rollout.h"
#include "ai/win_table.h"
#include "rules/rules.h"

namespace ai {

namespace {

// A game has at most ten ends; ties after fewer go to extra ends.
constexpr int kMaxEnds = 10;

}  // namespace

Situation SituationOf(const GameState& state, int lead) {
  assert(state.shot_num >= 0 && state.shot_num < referee::kStonesPerEnd);
  Situation s;
  s.side = state.shot_num % 2;
  s.lead = lead;
  s.ends_after = state.last_end > state.current_end ? state.last_end - state.current_end : 0;
  s.hammer = state.turn_flag != 0;
  s.extra_on_tie = state.last_end + 1 < kMaxEnds;
  return s;
}

double EndValue(const Situation& situation, int points, bool win_probability) {
  if (!win_probability) return points;
  GameOutlook outlook;
  outlook.lead = situation.lead + points;
  outlook.ends_left = situation.ends_after;
  outlook.hammer = points > 0 ? false : points < 0 ? true : situation.hammer;
  outlook.extra_on_tie = situation.extra_on_tie;
  return WinProbability(outlook);
}

double OutcomeValue(GameState after, const Situation& situation, const ValueSettings& settings,
                    Random& random, long& work) {
  if (settings.lookahead)
    work += PlayOutEnd(after, settings.sigma, random, settings.lookahead_shots);
  return EndValue(situation, PointsFor(after, situation.side), settings.win_probability);
}

}  // namespace ai
