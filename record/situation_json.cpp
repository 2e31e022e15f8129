/*
 * Converts situations between JSON objects and rules::Situation, and reads a file holding one
 * situation a line. SituationFromJson checks in a fixed order: the rule set, then fields a
 * situation lacks, then each field's type and range, and last rules::WhatIsWrongWithSituation for
 * whether the situation can be played. The first failure stops it, returns nullopt and leaves
 * "FIELD: why" in the caller's error text. ReadSituations prefixes such a message with the path
 * and line number and refuses the whole file for one bad line. SituationJson writes only fields
 * that SituationFromJson knows.
 */
#include "record/situation_json.h"

#include <array>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>

#include "record/bounded_json.h"

namespace record {
namespace {

using Json = nlohmann::json;

// The most situations a file holds, so that no file makes memory grow
// without bound: far more than any suite needs.
constexpr size_t kMaxSituations = 100'000;

// Field checks; each failure is "FIELD: why" through `error`.
struct Fields {
  const Json& object;
  // Shared with the caller, so the message reaches it without a return value.
  std::string& error;

  // Only the first failure is kept: a later one never overwrites it. Always false, so a check can
  // end with return Fail(...).
  bool Fail(const std::string& field, const std::string& why) const {
    if (error.empty()) error = field + ": " + why;
    return false;
  }

  // field is the name shown in the message, which differs from key inside an object: key "A" is
  // shown as "score.A".
  const Json* Get(const Json& in, const std::string& key, const std::string& field) const {
    const auto it = in.find(key);
    if (it == in.end()) {
      Fail(field, "missing");
      return nullptr;
    }
    return &*it;
  }

  bool Whole(const Json& in, const std::string& key, const std::string& field, int64_t& out) const {
    const Json* value = Get(in, key, field);
    if (!value) return false;
    // A number written with a fraction or exponent, even 2.0, is refused as not whole.
    if (!value->is_number_integer()) return Fail(field, "not a whole number");
    out = value->get<int64_t>();
    return true;
  }

  template <typename T>
  bool PerTeam(const std::string& key, std::array<T, 2>& out) const {
    const Json* both = Get(object, key, key);
    if (!both) return false;
    // Exactly two entries are required; then A and B must each exist, so {"A": 1, "C": 2} fails as
    // "score.B: missing".
    if (!both->is_object() || both->size() != 2) return Fail(key, "not an object of A and B");
    for (int t = 0; t < 2; ++t) {
      const std::string team = t == 0 ? "A" : "B";
      int64_t value = 0;
      if (!Whole(*both, team, key + "." + team, value)) return false;
      // Values must fit an int before being converted to the array's element type.
      if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return Fail(key + "." + team, "out of range");
      out[static_cast<size_t>(t)] = static_cast<T>(value);
    }
    return true;
  }
};

}  // namespace

std::optional<rules::Situation> SituationFromJson(const Json& object, int ends,
                                                  std::string& error) {
  // Cleared first, so the first-message rule of Fail applies to this call alone.
  error.clear();
  if (!object.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  const Fields f{object, error};
  rules::Situation s;
  // Step 1. The rule set first: which fields belong depends on it.
  const Json* rules = f.Get(object, "rules", "rules");
  if (!rules) return std::nullopt;
  const auto& sets = rules::RuleSetsByName();
  // A value that is not text, or text naming no rule set, fails with the value as written, such as
  // "rules: 3 is not a rule set".
  const auto named = rules->is_string() ? sets.find(rules->get<std::string>()) : sets.end();
  if (named == sets.end()) {
    f.Fail("rules", rules->dump() + " is not a rule set");
    return std::nullopt;
  }
  s.rules = named->second;
  const bool mixed = s.rules == rules::RuleSet::kMixedDoubles;
  // Step 2. No field that a situation does not have.
  std::set<std::string> known = {"name",   "rules",    "end",  "score",
                                 "hammer", "clock_ms", "shot", "stones"};
  // power_plays belongs only to mixed doubles; in the standard game it is refused with the words
  // "of the standard game".
  if (mixed) known.insert("power_plays");
  for (const auto& [key, value] : object.items())
    if (!known.contains(key)) {
      f.Fail(key, std::string("not a field of a situation") +
                      (key == "power_plays" ? " of the standard game" : ""));
      return std::nullopt;
    }
  // Step 3. Each field by its type.
  if (object.contains("name")) {
    if (!object["name"].is_string()) {
      f.Fail("name", "not text");
      return std::nullopt;
    }
    s.name = object["name"].get<std::string>();
  }
  int64_t end = 0, shot = 0;
  if (!f.Whole(object, "end", "end", end) || !f.Whole(object, "shot", "shot", shot))
    return std::nullopt;
  // end may be 0 to rules::kMaxEnds and shot 0 to rules::kLastStone; when both are out of range,
  // end is named.
  if (end < 0 || end > rules::kMaxEnds || shot < 0 || shot > rules::kLastStone) {
    f.Fail(end < 0 || end > rules::kMaxEnds ? "end" : "shot", "out of range");
    return std::nullopt;
  }
  s.end = static_cast<int>(end);
  s.shot = static_cast<int>(shot);
  const Json* hammer = f.Get(object, "hammer", "hammer");
  if (!hammer) return std::nullopt;
  // Comparing with a text is true only for a JSON string equal to it, so a number or "a" fails.
  if (*hammer != "A" && *hammer != "B") {
    f.Fail("hammer", "not A or B");
    return std::nullopt;
  }
  s.hammer = *hammer == "A" ? rules::Team::kA : rules::Team::kB;
  if (!f.PerTeam("score", s.score) || !f.PerTeam("clock_ms", s.clock_ms)) return std::nullopt;
  if (mixed && !f.PerTeam("power_plays", s.power_plays)) return std::nullopt;
  const Json* stones = f.Get(object, "stones", "stones");
  if (!stones) return std::nullopt;
  // Exactly rules::kStonesPerEnd entries, one per stone.
  if (!stones->is_array() || stones->size() != rules::kStonesPerEnd) {
    f.Fail("stones", "not a list of 16 [x, y] pairs");
    return std::nullopt;
  }
  for (size_t i = 0; i < s.stones.size(); ++i) {
    const Json& xy = (*stones)[i];
    // A coordinate beyond float's largest value is refused, so narrowing it to float cannot leave
    // the float range.
    const double limit = std::numeric_limits<float>::max();
    if (!xy.is_array() || xy.size() != 2 || !xy[0].is_number() || !xy[1].is_number() ||
        std::abs(xy[0].get<double>()) > limit || std::abs(xy[1].get<double>()) > limit) {
      f.Fail("stones[" + std::to_string(i) + "]", "not an [x, y] pair of numbers");
      return std::nullopt;
    }
    s.stones[i] = {static_cast<float>(xy[0].get<double>()),
                   static_cast<float>(xy[1].get<double>())};
  }
  // Step 4. A situation that can be played.
  error = rules::WhatIsWrongWithSituation(s, ends);
  if (!error.empty()) return std::nullopt;
  return s;
}

nlohmann::ordered_json SituationJson(const rules::Situation& s) {
  nlohmann::ordered_json stones = nlohmann::ordered_json::array();
  for (const StonePosition& stone : s.stones) stones.push_back({stone.x, stone.y});
  nlohmann::ordered_json line = {{"name", s.name},
                                 {"rules", rules::RuleSetName(s.rules)},
                                 {"end", s.end},
                                 {"score", {{"A", s.score[0]}, {"B", s.score[1]}}},
                                 {"hammer", std::string(1, rules::TeamLetter(s.hammer))},
                                 {"clock_ms", {{"A", s.clock_ms[0]}, {"B", s.clock_ms[1]}}},
                                 {"shot", s.shot}};
  // Power plays are written only for mixed doubles, matching the fields SituationFromJson accepts
  // for each rule set.
  if (s.rules == rules::RuleSet::kMixedDoubles)
    line["power_plays"] = {{"A", s.power_plays[0]}, {"B", s.power_plays[1]}};
  line["stones"] = stones;
  return line;
}

std::vector<rules::Situation> ReadSituations(const std::string& path, rules::RuleSet rules,
                                             int ends, std::string& error) {
  error.clear();
  // Binary mode leaves any carriage return in the line, where the blank-line test and JSON
  // whitespace handle it.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = path + ": cannot read it";
    return {};
  }
  std::vector<rules::Situation> situations;
  std::string text;
  // number counts every line, blank ones included, so messages give the file's own line numbers.
  for (int number = 1; std::getline(file, text); ++number) {
    // Step 1. A bounded JSON line, blank lines skipped.
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    const std::string where = path + " line " + std::to_string(number) + ": ";
    std::string problem;
    const std::optional<Json> object = ParseBoundedLine<Json>(text, problem);
    std::optional<rules::Situation> situation;
    // SituationFromJson runs only on parsed JSON; otherwise the message is whatever
    // ParseBoundedLine left in problem.
    if (object) situation = SituationFromJson(*object, ends, problem);
    if (!situation) {
      error = where + problem;
      return {};
    }
    // Step 2. Of the game's rules, and not too many.
    if (situation->rules != rules) {
      error = where + "rules: a situation of " + rules::RuleSetName(situation->rules) +
              ", but the game is of " + rules::RuleSetName(rules);
      return {};
    }
    // Tested before adding: the 100,000th situation is kept and the next line fails.
    if (situations.size() == kMaxSituations) {
      error = where + "more than " + std::to_string(kMaxSituations) + " situations";
      return {};
    }
    situations.push_back(std::move(*situation));
  }
  // getline stops both at end of file and on a read error; bad() tells them apart.
  if (file.bad()) error = path + ": cannot read it";
  // A file that is empty or holds only blank lines is refused as well.
  if (error.empty() && situations.empty()) error = path + ": holds no situation";
  if (!error.empty()) return {};
  return situations;
}

}  // namespace record
