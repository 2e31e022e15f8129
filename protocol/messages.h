// The text that crosses between the referee and a player: every message the
// referee writes, and the two replies it reads, judged as their bytes arrive.
//
// Messages carry no line end; the referee writes each with one write on a
// packet-mode pipe, so that each reaches the player as exactly one read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "curlsim/simulator.h"
#include "rules/mixed_doubles.h"
#include "rules/rule_set.h"

namespace protocol {

// The words of the protocol: the referee's messages, then the replies.
inline constexpr std::string_view kIsReady = "ISREADY";
inline constexpr std::string_view kNewGame = "NEWGAME";
inline constexpr std::string_view kSetState = "SETSTATE";
inline constexpr std::string_view kPosition = "POSITION";
inline constexpr std::string_view kGo = "GO";
inline constexpr std::string_view kScore = "SCORE";
inline constexpr std::string_view kTotalScore = "TOTALSCORE";
inline constexpr std::string_view kGameOver = "GAMEOVER";
inline constexpr std::string_view kRules = "RULES";  // only under rules other than standard
inline constexpr std::string_view kPlace = "PLACE";  // mixed doubles
inline constexpr std::string_view kReadyOk = "READYOK";
inline constexpr std::string_view kBestShot = "BESTSHOT";
inline constexpr std::string_view kRulesOk = "RULESOK";
inline constexpr std::string_view kPlacement = "PLACEMENT";
// The placements of "PLACEMENT", and a power play's sides.
inline constexpr std::string_view kHouse = "house";
inline constexpr std::string_view kGuard = "guard";
inline constexpr std::string_view kPowerPlay = "powerplay";
inline constexpr std::string_view kTowardZero = "-";   // toward x = 0
inline constexpr std::string_view kTowardWidth = "+";  // toward x = 4.75

// A player's reply to "GO": "BESTSHOT vx vy curl", each number written so
// that it reads back as the same float (%.9g).
std::string BestShot(const ShotVelocity& shot);

// "POSITION" and the 32 coordinates, x then y of stones 0 to 15, written so
// that each reads back as the same float (%.9g).
std::string Position(const GameState& state);
// "SETSTATE shot_num current_end last_end turn_flag".
std::string SetState(int shot, int end, int last_end, bool throws_last);
// "GO" with the thinking time left, in milliseconds, to the team that throws
// first in this end and to the team that throws second. Players read them as
// 32-bit integers: each is clamped to 0 .. 2^31 - 1.
std::string Go(int64_t first_ms, int64_t second_ms);
// "SCORE" with the points of the end from the receiver's view.
std::string Score(int points);
// "TOTALSCORE" with the receiver's total, then the opponent's.
std::string TotalScore(int mine, int theirs);
// "RULES" with the rule set's name: "RULES mixed-doubles".
std::string Rules(rules::RuleSet rules);
// "PLACE end mine theirs", to the team that decides the end's placement: the
// end from 0, then the power plays that it and the other team can still use
// in this end.
std::string Place(int end, int mine, int theirs);
// A player's reply to "PLACE": "PLACEMENT house", "PLACEMENT guard",
// "PLACEMENT powerplay -" or "PLACEMENT powerplay +".
std::string PlacementReply(const rules::mixed_doubles::Placement& placement);
// The placement's words as the record and the reply name it: "house",
// "guard", "powerplay"; and a power play's side, "-" or "+".
std::string_view PlacementWord(rules::mixed_doubles::Choice choice);
std::string_view SideWord(int side);

// What the bytes received so far make of a reply.
enum class Verdict {
  kIncomplete,  // still a prefix of a legal reply
  kComplete,    // a legal reply (for "BESTSHOT", with finite numbers)
  kIllegal,     // can no longer become a legal reply
  kNonFinite,   // a legal "BESTSHOT" whose vx or vy reads as infinite or NaN
};

struct Judgement {
  Verdict verdict = Verdict::kIncomplete;
  size_t length = 0;        // bytes taken by the reply, once complete or non-finite
  ShotVelocity velocity{};  // once complete or non-finite
  rules::mixed_doubles::Placement placement{};  // of a complete "PLACEMENT"
};

// The longest reply: a legal one is about 40 bytes; a reply still unfinished
// at this length is illegal at once, so what a player sends is never kept
// or scanned without bound.
inline constexpr size_t kMaxReplyBytes = 128;

// The reply grammar: the word, then for "BESTSHOT" vx, vy and curl separated
// by spaces or tabs, and for "PLACEMENT" the placement word and a power
// play's side, likewise; vx and vy decimal numbers as strtof reads them
// (exponents, inf and nan included, no hexadecimal), curl 0 or 1; then
// optional spaces or tabs and at most one line end ("\n" or "\r\n");
// nothing else, and at most kMaxReplyBytes in all (spaces and a line end
// that arrive in a later read than the last field are not counted). A reply is complete as
// soon as its last field is there.
Judgement JudgeReadyOk(std::string_view text);
Judgement JudgeBestShot(std::string_view text);
Judgement JudgeRulesOk(std::string_view text);
Judgement JudgePlacement(std::string_view text);

// The spaces, tabs and line end that a complete reply may still bring in a
// later read: how many bytes at the front of `text` belong to the reply
// before, and whether they end it (a line end, or any other byte, was seen).
struct Remainder {
  size_t length = 0;
  bool finished = false;
};
Remainder TrailingRemainder(std::string_view text);

// Bytes a player sent, shown as text: valid UTF-8 stays as it is; every
// other byte, and every control character (C0, DEL and C1), becomes the
// text \xNN, so that the result is safe on a terminal.
std::string ShowBytes(std::string_view bytes);

// ShowBytes of at most the first `limit` bytes, and "..." when there were more.
std::string ShowPrefix(std::string_view bytes, size_t limit);

}  // namespace protocol
