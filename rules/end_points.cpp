/*
 * Checks a game's end-by-end points against the rules and returns the first fault as a sentence,
 * or "" when there is none. WhatIsWrongWithEnds first compares the two teams' end counts and
 * checks the start scores. It then walks the ends in order, carrying a running score so that
 * WhatIsWrongWithEnd judges each end from the score before it. The first non-empty message stops
 * the walk.
 */
#include "rules/end_points.h"

#include <cassert>
#include <cstdint>

#include "rules/rules.h"
#include "rules/situation.h"

namespace rules {
namespace {

// Indexed by team as the points and score arrays are: 0 is A, 1 is B.
const char* kTeams[] = {"A", "B"};

std::string Score(const std::array<int64_t, 2>& totals) {
  return std::to_string(totals[0]) + "-" + std::to_string(totals[1]);
}

// One end's points, `before` the score before it.
std::string WhatIsWrongWithEnd(const std::array<int, 2>& end_points, int end,
                               const std::array<int64_t, 2>& before, RuleSet rules, int ends) {
  const std::string name = "end " + std::to_string(end + 1);
  // MaxScore of one end is the most a team can score in an end, its stones.
  const int most = MaxScore(rules, 1);
  for (int t = 0; t < 2; ++t)
    if (end_points[t] < 0 || end_points[t] > most)
      return name + " gives " + kTeams[t] + " " + std::to_string(end_points[t]) +
             " points: a team scores 0 to " + std::to_string(most) + " in an end (its stones) in " +
             RuleSetName(rules);
  // Points such as 2 and 1 in the same end fail here, whereas 0 and 0 passes.
  if (end_points[0] > 0 && end_points[1] > 0)
    return name + " gives points to both teams (" + std::to_string(end_points[0]) + "-" +
           std::to_string(end_points[1]) + "): only one team scores in an end";
  // NeedsExtraEnd takes an int score: the start scores' bound keeps it one.
  if (end >= ends && !NeedsExtraEnd(static_cast<int>(before[0]), static_cast<int>(before[1]), end))
    return name + " is beyond the game's " + std::to_string(ends) + " ends, after a score of " +
           Score(before) + ": an extra end follows a tie only, and the rules stop at " +
           std::to_string(kMaxEnds) + " ends";
  return "";
}

}  // namespace

std::string WhatIsWrongWithEnds(const std::array<std::vector<int>, 2>& points,
                                const std::array<int, 2>& start_score, RuleSet rules, int ends,
                                int first_end) {
  assert(ends >= 1 && first_end >= 0);
  // Step 1. As many ends for each team, and start scores that ends allow.
  if (points[0].size() != points[1].size())
    return "the points name " + std::to_string(points[0].size()) + " ends for A and " +
           std::to_string(points[1].size()) + " for B";
  // A start score may be at most what the ends before the last allow.
  const int most_before = MaxScore(rules, ends - 1);
  for (int t = 0; t < 2; ++t)
    if (start_score[t] < 0 || start_score[t] > most_before)
      return std::string("the start score of ") + kTeams[t] + " is " +
             std::to_string(start_score[t]) + ": a game of " + std::to_string(ends) +
             " ends starts from 0 to " + std::to_string(most_before);
  // Step 2. Each end, from the score before it.
  std::array<int64_t, 2> score = {start_score[0], start_score[1]};
  // The running score is 64-bit so that summing many ends cannot overflow. Each end's index is
  // offset by first_end, so both the extra-end check and the message's end number count from the
  // game's real first end.
  for (size_t end = 0; end < points[0].size(); ++end) {
    const std::array<int, 2> end_points = {points[0][end], points[1][end]};
    if (std::string wrong =
            WhatIsWrongWithEnd(end_points, first_end + static_cast<int>(end), score, rules, ends);
        !wrong.empty())
      return wrong;
    // The score is added only after the end passes, so the next end is judged from the score
    // including this one.
    for (int t = 0; t < 2; ++t) score[t] += end_points[t];
  }
  return "";
}

}  // namespace rules
