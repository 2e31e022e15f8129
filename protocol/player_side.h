// The messages as a player reads them: the first word names the message,
// and its values follow, read in order as a C++ stream's formatted
// extraction reads them (white space as C's isspace, decimal numbers without
// inf, nan or hexadecimal, an int32 out of range fails, a flag is 0 or 1).
//
// A value that cannot be read ends the reading: it and every value after it
// are missing, as after a stream's failed extraction. A message is "exact"
// when every value was read, each ended by a space, tab, CR, LF or the end
// of the message, and nothing but those four follows the last: the strict
// reading, for players that take a message whole or not at all. Players that
// take what could be read use the values present.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace protocol {

// The messages a player receives, by their first word.
enum class Incoming {
  kIsReadyMessage,
  kNewGameMessage,
  kRulesMessage,
  kSetStateMessage,
  kPositionMessage,
  kGoMessage,
  kScoreMessage,
  kTotalScoreMessage,
  kPlaceMessage,
  kGameOverMessage,
  kUnknown,  // any other word, or none
};

struct Received {
  Incoming kind = Incoming::kUnknown;
  std::string_view word;    // the first word, after any white space; "" when none
  std::string_view values;  // everything after the word
};

// The message's word and the text of its values: views into `text`.
Received SplitMessage(std::string_view text);

// "SETSTATE shot_num current_end last_end turn_flag".
struct SetStateValues {
  std::optional<int32_t> shot_num, current_end, last_end;
  std::optional<bool> turn_flag;
  bool exact = false;
};
SetStateValues ReadSetState(std::string_view values);

// "POSITION" and x then y of stones 0 to 15: the coordinates read, in order.
struct PositionValues {
  std::vector<float> coordinates;
  bool exact = false;  // all 32 read
};
PositionValues ReadPosition(std::string_view values);

// "GO time_first time_second", in milliseconds.
struct GoValues {
  std::optional<int32_t> first_ms, second_ms;
  bool exact = false;
};
GoValues ReadGo(std::string_view values);

// "SCORE points", from the receiver's view.
struct ScoreValues {
  std::optional<int32_t> points;
  bool exact = false;
};
ScoreValues ReadScore(std::string_view values);

// "RULES name".
struct RulesValues {
  std::optional<std::string> name;
  bool exact = false;
};
RulesValues ReadRules(std::string_view values);

// "PLACE end mine theirs".
struct PlaceValues {
  std::optional<int32_t> end, own_power_plays, other_power_plays;
  bool exact = false;
};
PlaceValues ReadPlace(std::string_view values);

}  // namespace protocol
