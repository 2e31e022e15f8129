/*
 * Maps a rule set to its facts by choosing between the mixed doubles constants and functions and
 * the standard game's. Each function but the name lookup tests only for kMixedDoubles, so any
 * other value gets the standard answer.
 */
#include "rules/rule_set.h"

#include "rules/mixed_doubles.h"
#include "rules/rules.h"

namespace rules {

const std::map<std::string, RuleSet>& RuleSetsByName() {
  // The map is built once, on the first call, and every caller shares it by reference.
  static const std::map<std::string, RuleSet> names = {{"standard", RuleSet::kStandard},
                                                       {"mixed-doubles", RuleSet::kMixedDoubles}};
  return names;
}

const char* RuleSetName(RuleSet rules) {
  return rules == RuleSet::kMixedDoubles ? "mixed-doubles" : "standard";
}

int DefaultEnds(RuleSet rules) {
  return rules == RuleSet::kMixedDoubles ? mixed_doubles::kEnds : kStandardEnds;
}

int FirstDeliveredStone(RuleSet rules) {
  return rules == RuleSet::kMixedDoubles ? mixed_doubles::kFirstDeliveredStone : 0;
}

int LastDeliveredStone(RuleSet rules) {
  return rules == RuleSet::kMixedDoubles ? mixed_doubles::kLastDeliveredStone : kLastStone;
}

int64_t InitialClockMs(RuleSet rules, std::optional<double> time_seconds, int ends) {
  // A given time wins under both rule sets. Only mixed doubles without one uses 165 s an end, so
  // eight ends give 1,320,000 ms.
  if (rules == RuleSet::kStandard || time_seconds) return InitialClockMs(time_seconds, ends);
  return mixed_doubles::kClockPerEndMs * ends;
}

int64_t ClockForExtraEndMs(RuleSet rules, int64_t left_ms) {
  // The standard game adds to what is left (60,000 becomes 330,000); mixed doubles ignores
  // left_ms.
  return rules == RuleSet::kMixedDoubles ? mixed_doubles::kExtraEndClockMs
                                         : left_ms + kExtraEndClockMs;
}

bool BreaksFreeGuardZone(RuleSet rules, const GameState& before, const GameState& after) {
  return rules == RuleSet::kMixedDoubles ? mixed_doubles::BreaksFreeGuardZone(before, after)
                                         : BreaksFreeGuardZone(before, after);
}

}  // namespace rules
