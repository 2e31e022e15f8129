#include "record/bounded_json.h"

namespace referee {
namespace {

struct TooDeep {};

}  // namespace

template <typename Json>
std::optional<Json> ParseBoundedLine(std::string_view text, std::string& problem) {
  // Step 1. The length, before any work.
  if (text.size() > kMaxJsonLineBytes) {
    problem = "longer than " + std::to_string(kMaxJsonLineBytes) + " bytes";
    return std::nullopt;
  }
  // Step 2. The depth, checked as the parser opens each object or array:
  // the parse stops at the first level too deep.
  const typename Json::parser_callback_t deny_depth =
      [](int depth, typename Json::parse_event_t event, Json&) {
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= kMaxJsonDepth) throw TooDeep{};
        return true;
      };
  try {
    Json json = Json::parse(text, deny_depth, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
      problem = "not JSON";
      return std::nullopt;
    }
    return json;
  } catch (const TooDeep&) {
    problem = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return std::nullopt;
  }
}

template std::optional<nlohmann::json> ParseBoundedLine(std::string_view, std::string&);
template std::optional<nlohmann::ordered_json> ParseBoundedLine(std::string_view, std::string&);

}  // namespace referee
