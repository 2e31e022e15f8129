// Situations as JSON: one object a line in a suite file or a --start file,
// and the "start" of a record's match line. For example:
//
//   {"name": "down two, last end", "rules": "standard", "end": 9,
//    "score": {"A": 5, "B": 3}, "hammer": "B", "clock_ms": {"A": 60000, "B": 45000},
//    "shot": 12, "stones": [[2.1, 4.9], [0, 0], ... 16 pairs]}
//
// Mixed doubles adds "power_plays": {"A": 1, "B": 0}, the power plays each
// team has left; the standard game has none. Every field but "name" is
// required, and no other field is allowed.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/situation.h"

namespace record {

// The situation that a JSON object holds, checked field by field and by
// WhatIsWrongWithSituation for a game of `ends` ends; or nullopt with
// `error` set to "FIELD: why".
std::optional<rules::Situation> SituationFromJson(const nlohmann::json& object, int ends,
                                                  std::string& error);

nlohmann::ordered_json SituationJson(const rules::Situation& situation);

// The situations of a JSON Lines file, in order, each of rule set `rules`
// (a situation of other rules is refused); blank lines are skipped. Empty,
// with `error` set to "PATH line N: FIELD: why", at the first line that is
// not a situation; "PATH: ..." when the file cannot be read or holds none.
std::vector<rules::Situation> ReadSituations(const std::string& path, rules::RuleSet rules,
                                             int ends, std::string& error);

}  // namespace record
