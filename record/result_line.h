// A game's result line: the last line of its record, what curling-match
// --json prints, and (with a few fields of its own) a tournament results
// file's game line. Its fields are read here, for every reader of them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace record {

struct RecordedResult {
  std::array<std::vector<int>, 2> points;  // per end, A and B
  std::array<int, 2> score{};
  std::array<int, 2> start_score{};  // a situation's score before the first end played
  int winner = -1;                   // 0 (A), 1 (B) or -1 (none)
  std::string reason;
  int failed = -1;  // 0 (A), 1 (B) or -1
  std::string detail;
  std::array<int64_t, 2> time_ms{};  // thinking time used by A and B
  bool isolated = false;             // the referee ran both players in sandboxes
  // Stones thrown by A and by B; unknown before record format 5.
  std::optional<std::array<int, 2>> shots;
  // What A and B reported of themselves: tally name -> latest value.
  std::array<std::map<std::string, int64_t>, 2> tallies;

  bool operator==(const RecordedResult&) const = default;
};

// A whole number from `low` to `high`, else std::runtime_error naming it
// `what`: a fraction or a number out of range never reaches a conversion
// that cannot hold it.
int64_t WholeNumber(const nlohmann::json& json, const std::string& what, int64_t low, int64_t high);

// The result that a result line gives (a missing "isolated" reads as false:
// referees before it isolated nobody). Throws nlohmann::json::exception on
// a missing field or one of another type, std::runtime_error on a number out
// of range, an unknown team or a tally no player reports.
RecordedResult ResultFromLine(const nlohmann::json& result);

}  // namespace record
