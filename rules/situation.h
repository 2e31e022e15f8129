// A situation: a game caught in the middle of an end, to be played on from
// there. The end, the score, the hammer, the clocks and the stones, under a
// rule set; the game starts there and goes on under its normal rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "curlsim/simulator.h"
#include "rules/rule_set.h"
#include "rules/rules.h"

namespace rules {

struct Situation {
  std::string name;  // free text, shown and recorded; may be ""
  RuleSet rules = RuleSet::kStandard;
  int end = 0;                                        // from 0
  std::array<int, 2> score{};                         // A, B: points before this end
  Team hammer = Team::kB;                             // of this end
  std::array<int64_t, 2> clock_ms{};                  // A, B: thinking time left
  int shot = 0;                                       // the next stone delivered (shot_num)
  std::array<int, 2> power_plays{};                   // mixed doubles: left to A and B
  std::array<StonePosition, kStonesPerEnd> stones{};  // (0, 0): out of play or not yet thrown
};

// The most points a team can have scored in `ends` ends: eight an end
// (six in mixed doubles, where a team delivers six stones).
int MaxScore(RuleSet rules, int ends);

// Whether a stone lies on the sheet where play leaves stones: clear of both
// side lines, not wholly beyond the back line, and not beyond the far hog
// line (its centre no more than a radius past it).
bool OnTheSheet(StonePosition s);

// What is wrong with a situation for a game of `ends` ends, as
// "FIELD: why" (the field as the situation's JSON names it), or "" when it
// can be played: an end from 0 to ends - 1; each score from 0 to the most
// its ends allow; clocks above 0; a shot from the rule set's first
// delivered stone to its last; every stone thrown so far off the sheet
// ((0, 0)) or on it, and every stone not yet thrown at (0, 0); in mixed
// doubles power plays from 0 to one each.
std::string WhatIsWrongWithSituation(const Situation& situation, int ends);

}  // namespace rules
