#include "protocol/player_side.h"

#include <cassert>
#include <sstream>

#include "protocol/messages.h"
#include "rules/rules.h"

namespace protocol {
namespace {

// White space as the stream skips it in the "C" locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// What may separate and follow the values of an exact message.
bool IsSeparator(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The values of one message, read by formatted extraction; the stream's
// failure after one value that cannot be read fails every later one.
class ValueReader {
 public:
  explicit ValueReader(std::string_view values)
      : in_(std::string(values)), exact_(values.find_first_of("\v\f") == std::string_view::npos) {}

  template <typename T>
  std::optional<T> Next() {
    T value{};
    if (!(in_ >> value)) {
      exact_ = false;
      return std::nullopt;
    }
    // sgetc, not peek: it leaves the stream's state alone.
    const int next = in_.rdbuf()->sgetc();
    if (next != std::char_traits<char>::eof() && !IsSeparator(next)) exact_ = false;
    return value;
  }

  // Whether every value was read whole and only separators follow the last.
  bool Exact() {
    if (!exact_) return false;
    for (int c = in_.rdbuf()->sgetc(); c != std::char_traits<char>::eof();
         c = in_.rdbuf()->snextc())
      if (!IsSeparator(c)) return false;
    return true;
  }

 private:
  std::istringstream in_;
  bool exact_;
};

}  // namespace

Received SplitMessage(std::string_view text) {
  // Step 1. The word: white space skipped, then up to the next white space.
  size_t start = 0;
  while (start < text.size() && IsSpace(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !IsSpace(text[end])) ++end;
  Received received{Incoming::kUnknown, text.substr(start, end - start), text.substr(end)};
  // Step 2. What it names.
  static constexpr std::pair<std::string_view, Incoming> kWords[] = {
      {kIsReady, Incoming::kIsReadyMessage},   {kNewGame, Incoming::kNewGameMessage},
      {kRules, Incoming::kRulesMessage},       {kSetState, Incoming::kSetStateMessage},
      {kPosition, Incoming::kPositionMessage}, {kGo, Incoming::kGoMessage},
      {kScore, Incoming::kScoreMessage},       {kTotalScore, Incoming::kTotalScoreMessage},
      {kPlace, Incoming::kPlaceMessage},       {kGameOver, Incoming::kGameOverMessage}};
  for (const auto& [word, kind] : kWords)
    if (received.word == word) received.kind = kind;
  return received;
}

SetStateValues ReadSetState(std::string_view values) {
  ValueReader reader(values);
  SetStateValues read;
  read.shot_num = reader.Next<int32_t>();
  read.current_end = reader.Next<int32_t>();
  read.last_end = reader.Next<int32_t>();
  read.turn_flag = reader.Next<bool>();
  read.exact = reader.Exact();
  return read;
}

PositionValues ReadPosition(std::string_view values) {
  ValueReader reader(values);
  PositionValues read;
  constexpr int kCoordinates = 2 * rules::kStonesPerEnd;
  read.coordinates.reserve(kCoordinates);
  for (int i = 0; i < kCoordinates; ++i) {
    const std::optional<float> coordinate = reader.Next<float>();
    if (!coordinate) break;
    read.coordinates.push_back(*coordinate);
  }
  read.exact = reader.Exact();
  assert(!read.exact || read.coordinates.size() == kCoordinates);
  return read;
}

GoValues ReadGo(std::string_view values) {
  ValueReader reader(values);
  GoValues read;
  read.first_ms = reader.Next<int32_t>();
  read.second_ms = reader.Next<int32_t>();
  read.exact = reader.Exact();
  return read;
}

ScoreValues ReadScore(std::string_view values) {
  ValueReader reader(values);
  ScoreValues read;
  read.points = reader.Next<int32_t>();
  read.exact = reader.Exact();
  return read;
}

RulesValues ReadRules(std::string_view values) {
  ValueReader reader(values);
  RulesValues read;
  read.name = reader.Next<std::string>();
  read.exact = reader.Exact();
  return read;
}

PlaceValues ReadPlace(std::string_view values) {
  ValueReader reader(values);
  PlaceValues read;
  read.end = reader.Next<int32_t>();
  read.own_power_plays = reader.Next<int32_t>();
  read.other_power_plays = reader.Next<int32_t>();
  read.exact = reader.Exact();
  return read;
}

}  // namespace protocol
