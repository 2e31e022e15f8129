// The chance to win a mixed doubles game from one side's view, before an
// end's placement is decided: the deciding team takes the placement that is
// best for it (the house, the guard, or its power play), and each end ends
// with the score that curling-ai's mixed doubles self-play gave it, apart
// for ends with and without a power play (end_scores_mixed_doubles.inc says
// how the counts were made).
#pragma once

#include "rules/mixed_doubles.h"

namespace ai {

struct DoublesOutlook {
  int lead = 0;             // own points less the other side's
  int ends_left = 0;        // ends still to play, the next one included; 0: the game is over
  bool decides = false;     // this side decides the next end's placement
  int own_power_plays = 0;  // power plays left, this side's and the other's
  int other_power_plays = 0;
  bool extra_on_tie = false;  // a tie after the last end goes to extra ends
};

// In [0, 1]; a drawn game counts one half.
double DoublesWinProbability(const DoublesOutlook& outlook);

// The deciding side's best placement for the next end (outlook.decides, and
// ends_left of 0 for an extra end), with its chance to win; a power play
// only when it has one left and ends are left to play.
struct ValuedPlacement {
  rules::mixed_doubles::Choice choice = rules::mixed_doubles::Choice::kHouse;
  double win = 0.0;
};
ValuedPlacement BestPlacement(const DoublesOutlook& outlook);

// The share of ends that the team with the hammer scores `points` in (its
// view: negative for a steal, 0 for a blank), with or without a power play.
double DoublesEndScoreShare(int points, bool power_play);

}  // namespace ai
