// What a game's points, end by end, can be under the rules, whoever reports
// them (a results file, a record): a reader checks them before any figure
// is made of them.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "rules/rule_set.h"

namespace rules {

// "" when A's and B's points, end by end, can be those of a game of `ends`
// ends under `rules` started from `start_score` at end `first_end` (from 0);
// else what is wrong, naming the end (from 1). As many ends for A as for B;
// each start score no more than the most the ends before the last allow
// (MaxScore); in each end no negative points, no more than a team's stones
// (MaxScore of one end), and points to one team at most; an end beyond
// `ends` only as an extra end, played from a tied score while the rules
// allow one (NeedsExtraEnd). Where the first end is not known (a results
// file's game from a situation), 0 is safe: the checks of extra ends then
// allow more than the rules do, never less.
std::string WhatIsWrongWithEnds(const std::array<std::vector<int>, 2>& points,
                                const std::array<int, 2>& start_score, RuleSet rules, int ends,
                                int first_end = 0);

}  // namespace rules
