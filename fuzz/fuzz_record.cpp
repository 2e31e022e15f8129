// A match record as any bytes, cut into lines as report::RecordLines cuts a
// file: ReadRecord reads it or refuses it with report::NotARecord, and does
// nothing else (another exception, a crash, a hang, a leak, unbounded
// memory). A record it reads keeps every line, has finite velocities and
// stone positions as floats and its shots in order, and is finished exactly
// when its last line is the result.
// Each line alone, as bounded JSON, is parsed within the depth limit or
// refused with a reason.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "record/bounded_json.h"
#include "record/match_record.h"
#include "rules/rule_set.h"

namespace {

// The lines as std::getline gives them: no line ends, no empty last line.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The deepest nesting of arrays and objects (a scalar is 0), without
// recursion: a parser that let too much through must not crash this check.
int NestingDepth(const nlohmann::json& json) {
  int deepest = 0;
  std::vector<std::pair<const nlohmann::json*, int>> open = {{&json, 0}};
  while (!open.empty()) {
    const auto [value, depth] = open.back();
    open.pop_back();
    if (!value->is_structured()) continue;
    if (depth + 1 > deepest) deepest = depth + 1;
    for (const nlohmann::json& inner : *value) open.emplace_back(&inner, depth + 1);
  }
  return deepest;
}

void CheckBoundedLine(const std::string& line) {
  std::string problem;
  const std::optional<nlohmann::json> json = record::ParseBoundedLine(line, problem);
  FUZZ_CHECK(json.has_value() == problem.empty());
  if (json) FUZZ_CHECK(NestingDepth(*json) <= record::kMaxJsonDepth);
}

void CheckRecord(const record::MatchRecord& record, const std::vector<std::string>& lines) {
  // Step 1. Every line kept, the result line last when there is one.
  FUZZ_CHECK(record.lines.size() == lines.size());
  FUZZ_CHECK(record.finished == (record.lines.back().at("type") == "result"));
  // Step 2. The shots in order, end by end, from the rule set's first
  // delivered stone to its last (0 to 15, or 2 to 11 in mixed doubles),
  // with velocities that can be played again and stones that can be drawn.
  const int first = rules::FirstDeliveredStone(record.rules);
  const int last = rules::LastDeliveredStone(record.rules);
  for (size_t i = 0; i < record.shots.size(); ++i) {
    const record::RecordedShot& shot = record.shots[i];
    FUZZ_CHECK(shot.shot >= first && shot.shot <= last && shot.end >= 0);
    FUZZ_CHECK(static_cast<size_t>(shot.end) * static_cast<size_t>(last - first + 1) +
                   static_cast<size_t>(shot.shot - first) ==
               i);
    FUZZ_CHECK(std::isfinite(shot.played.vx) && std::isfinite(shot.played.vy));
    FUZZ_CHECK(shot.played.curl <= 1);
    for (const StonePosition& stone : shot.stones)
      FUZZ_CHECK(std::isfinite(stone.x) && std::isfinite(stone.y));
    // The position before it is the one after the shot before, within an end.
    if (shot.shot != first)
      for (size_t k = 0; k < shot.before.size(); ++k)
        FUZZ_CHECK(shot.before[k].x == record.shots[i - 1].stones[k].x &&
                   shot.before[k].y == record.shots[i - 1].stones[k].y);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines =
      Lines(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const std::string& line : lines) CheckBoundedLine(line);
  try {
    CheckRecord(record::ReadRecord(lines), lines);
  } catch (const record::NotARecord&) {
    // Refused, as a reader of outside input should.
  }
  return 0;
}
