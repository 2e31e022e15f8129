// The rule set a game is played under, chosen for the whole game: the
// standard game or mixed doubles. Each function here gives one fact of a
// game by its rule set, from the rule's one home (rules.h for the standard
// game, mixed_doubles.h for what mixed doubles has of its own).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "curlsim/simulator.h"

namespace rules {

enum class RuleSet { kStandard, kMixedDoubles };

// The rule sets by the names that command lines, the protocol and the
// record give them: standard, mixed-doubles.
const std::map<std::string, RuleSet>& RuleSetsByName();
const char* RuleSetName(RuleSet rules);

// The ends of a game unless it says otherwise: 10, or 8 in mixed doubles.
int DefaultEnds(RuleSet rules);

// The stones delivered in an end, from the first to the last index (0 to 15,
// or 2 to 11 after mixed doubles' two positioned stones).
int FirstDeliveredStone(RuleSet rules);
int LastDeliveredStone(RuleSet rules);
inline int DeliveredStones(RuleSet rules) {
  return LastDeliveredStone(rules) - FirstDeliveredStone(rules) + 1;
}

// Each team's thinking time for the game: `time_seconds` when given, else
// the rule set's time an end.
int64_t InitialClockMs(RuleSet rules, std::optional<double> time_seconds, int ends);

// A team's clock at the start of an extra end, from what it has left: 270 s
// more, or in mixed doubles set to 3 min 30 s.
int64_t ClockForExtraEndMs(RuleSet rules, int64_t left_ms);

// Whether a shot voids under the rule set's free guard zone.
bool BreaksFreeGuardZone(RuleSet rules, const GameState& before, const GameState& after);

}  // namespace rules
