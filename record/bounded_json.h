// JSON from outside the process (records, results files) parsed with limits:
// a line too long or nested too deep is refused before it can cost much
// memory or time, with a reason that a caller puts beside the line's number.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace record {

// Far above anything this system writes (a record's longest line is about
// 2 KB and its deepest nesting 4), far below what could hurt.
inline constexpr size_t kMaxJsonLineBytes = 1 << 20;
inline constexpr int kMaxJsonDepth = 32;

// The parsed line, or nullopt with `problem` set: "not JSON", "longer than
// 1048576 bytes", "nested deeper than 32 levels".
template <typename Json = nlohmann::json>
std::optional<Json> ParseBoundedLine(std::string_view text, std::string& problem);

extern template std::optional<nlohmann::json> ParseBoundedLine(std::string_view, std::string&);
extern template std::optional<nlohmann::ordered_json> ParseBoundedLine(std::string_view,
                                                                       std::string&);

}  // namespace record
