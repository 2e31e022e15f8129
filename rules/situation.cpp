/*
 * Checks a situation's fields in a fixed order and returns the first problem as text, with the
 * limits that were broken. MaxScore and OnTheSheet supply the score and position limits the checks
 * use.
 */
#include "rules/situation.h"

#include <cmath>

#include "rules/mixed_doubles.h"
#include "rules/sheet.h"

namespace rules {

int MaxScore(RuleSet rules, int ends) {
  // A team delivers half the delivered stones, and in mixed doubles it also has a positioned
  // stone. The standard game gives 16 / 2 = 8 an end; mixed doubles gives 10 / 2 + 1 = 6.
  return ends * (DeliveredStones(rules) / 2 + (rules == RuleSet::kMixedDoubles ? 1 : 0));
}

bool OnTheSheet(StonePosition s) {
  // The x bounds are strict, so a stone whose edge touches a side line fails; the y bounds include
  // their edges.
  return std::isfinite(s.x) && std::isfinite(s.y) && s.x > sheet::kStoneRadius &&
         s.x < sheet::kWidth - sheet::kStoneRadius &&
         s.y >= sheet::kBackLine - sheet::kStoneRadius &&
         s.y <= sheet::kFarHogLine + sheet::kStoneRadius;
}

std::string WhatIsWrongWithSituation(const Situation& s, int ends) {
  const auto range = [](const char* field, int64_t low, int64_t high) {
    return std::string(field) + ": not from " + std::to_string(low) + " to " + std::to_string(high);
  };
  // Step 1. The end and the score so far.
  if (s.end < 0 || s.end >= ends) return range("end", 0, ends - 1);
  const char* teams[] = {"score.A", "score.B"};
  // The limit uses s.end, the number of ends already played, so in end 0 both scores must be 0.
  for (int t = 0; t < 2; ++t)
    if (s.score[t] < 0 || s.score[t] > MaxScore(s.rules, s.end))
      return range(teams[t], 0, MaxScore(s.rules, s.end)) + " (the most " + std::to_string(s.end) +
             " ends allow)";
  // Step 2. The clocks.
  const char* clocks[] = {"clock_ms.A", "clock_ms.B"};
  for (int t = 0; t < 2; ++t)
    if (s.clock_ms[t] <= 0) return std::string(clocks[t]) + ": not above 0";
  // Step 3. The next stone, and the power plays of mixed doubles.
  if (s.shot < FirstDeliveredStone(s.rules) || s.shot > LastDeliveredStone(s.rules))
    return range("shot", FirstDeliveredStone(s.rules), LastDeliveredStone(s.rules)) + " under " +
           RuleSetName(s.rules);
  const char* plays[] = {"power_plays.A", "power_plays.B"};
  // This is checked under both rule sets, so a standard situation must also keep each count at 0
  // or 1.
  for (int t = 0; t < 2; ++t)
    if (s.power_plays[t] < 0 || s.power_plays[t] > mixed_doubles::kPowerPlaysPerGame)
      return range(plays[t], 0, mixed_doubles::kPowerPlaysPerGame);
  // Step 4. The stones: those thrown (or positioned) on the sheet or out of
  // play, those still to come at (0, 0).
  for (int i = 0; i < kStonesPerEnd; ++i) {
    const StonePosition stone = s.stones[static_cast<size_t>(i)];
    const std::string field = "stones[" + std::to_string(i) + "]";
    // Stones below shot count as thrown. With shot starting at 2, this includes mixed doubles'
    // positioned stones 0 and 1.
    const bool thrown = i < s.shot;
    if (!thrown && !sheet::IsOutOfPlay(stone))
      return field + ": stone " + std::to_string(i) + " is not thrown yet at shot " +
             std::to_string(s.shot) + ", so it is [0, 0]";
    if (thrown && !sheet::IsOutOfPlay(stone) && !OnTheSheet(stone))
      return field + ": off the sheet";
  }
  return "";
}

}  // namespace rules
