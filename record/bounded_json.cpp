#include "record/bounded_json.h"

#include <algorithm>

namespace record {
namespace {

// The deepest nesting of arrays and objects in `text`, counted outside
// strings; the parse that follows validates the rest. A scan of its own,
// linear in the text: json's parser with a callback costs time quadratic in
// the length of an array.
int NestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

template <typename Json>
std::optional<Json> ParseBoundedLine(std::string_view text, std::string& problem) {
  // Step 1. The length, before any work.
  if (text.size() > kMaxJsonLineBytes) {
    problem = "longer than " + std::to_string(kMaxJsonLineBytes) + " bytes";
    return std::nullopt;
  }
  // Step 2. The depth, before the parser builds anything.
  if (NestingDepth(text) > kMaxJsonDepth) {
    problem = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return std::nullopt;
  }
  // Step 3. The parse.
  Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    problem = "not JSON";
    return std::nullopt;
  }
  return json;
}

template std::optional<nlohmann::json> ParseBoundedLine(std::string_view, std::string&);
template std::optional<nlohmann::ordered_json> ParseBoundedLine(std::string_view, std::string&);

}  // namespace record
