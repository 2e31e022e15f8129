// The chance to win the game from one side's view, given its lead, the ends
// left after the current one and who has the hammer next, computed from
// how often an end ends with each score for the team with the hammer. Those
// counts come from self-play (end_scores.inc says how they were made).
#pragma once

namespace ai {

struct GameOutlook {
  int lead = 0;               // own points less the other side's
  int ends_left = 0;          // ends still to play; 0: the game is over
  bool hammer = false;        // this side throws last in the next end
  bool extra_on_tie = false;  // a tie after the last end goes to extra ends
};

// In [0, 1]; a drawn game counts one half.
double WinProbability(const GameOutlook& outlook);

// The share of ends that the team with the hammer scores `points` in (its
// view: negative for a steal, 0 for a blank), from the shipped counts.
double EndScoreShare(int points);

}  // namespace ai
