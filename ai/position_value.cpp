/*
 * Turns a position into a value for the side that has just thrown. SituationOf captures the score,
 * ends left and hammer from a game state. OutcomeValue may play out the rest of the end on its own
 * copy of the position, then counts the thrower's points. EndValue returns those points as they
 * are, or passes them to the mixed doubles or standard win table.
 */
#include "ai/position_value.h"

#include <cassert>

#include "ai/doubles_win_table.h"
#include "ai/execution.h"
#include "ai/rollout.h"
#include "ai/win_table.h"
#include "rules/rules.h"

namespace ai {

Situation SituationOf(const GameState& state, int lead, rules::RuleSet rules,
                      PowerPlays power_plays) {
  assert(state.shot_num >= rules::FirstDeliveredStone(rules) &&
         state.shot_num <= rules::LastDeliveredStone(rules));
  Situation s;
  s.rules = rules;
  s.power_plays = power_plays;
  // Parity of the stone being thrown: shot_num 5 gives side 1, the side whose stones have odd
  // numbers.
  s.side = state.shot_num % 2;
  s.lead = lead;
  // Clamped so a final or over-run end gives 0: with last_end 7 and current_end 7, no ends follow.
  s.ends_after = state.last_end > state.current_end ? state.last_end - state.current_end : 0;
  s.hammer = state.turn_flag != 0;
  // A game has at most kMaxEnds ends; ties after fewer go to extra ends.
  s.extra_on_tie = state.last_end + 1 < rules::kMaxEnds;
  return s;
}

double EndValue(const Situation& situation, int points, bool win_probability) {
  if (!win_probability) return points;
  if (situation.rules == rules::RuleSet::kMixedDoubles) {
    // The next end's decider: the side that did not score, or after a
    // blank the side that delivered first.
    DoublesOutlook outlook;
    outlook.lead = situation.lead + points;
    outlook.ends_left = situation.ends_after;
    // The thrower decides next when the other side scored, or on a blank when it lacked the
    // hammer.
    outlook.decides = points < 0 || (points == 0 && !situation.hammer);
    outlook.own_power_plays = situation.power_plays.own;
    outlook.other_power_plays = situation.power_plays.other;
    outlook.extra_on_tie = situation.extra_on_tie;
    return DoublesWinProbability(outlook);
  }
  GameOutlook outlook;
  outlook.lead = situation.lead + points;
  outlook.ends_left = situation.ends_after;
  // Standard hammer passes to the side that did not score: +2 gives the thrower no hammer, −1
  // gives it the hammer, and a blank keeps it.
  outlook.hammer = points > 0 ? false : points < 0 ? true : situation.hammer;
  outlook.extra_on_tie = situation.extra_on_tie;
  return WinProbability(outlook);
}

double OutcomeValue(GameState after, const Situation& situation, const ValueSettings& settings,
                    Random& random, long& work) {
  // PlayOutEnd advances the by-value copy in place, so the caller's position is unchanged; its
  // simulation work is added to `work`.
  if (settings.lookahead)
    work += PlayOutEnd(after, settings.sigma, random, settings.rules, settings.lookahead_shots);
  return EndValue(situation, PointsFor(after, situation.side), settings.win_probability);
}

}  // namespace ai
