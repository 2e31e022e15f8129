// One game between two player programs: the conversation, the physics of
// every shot, the rules and the clocks. PlayGame is the only entry.
//
// A game owns process-wide things: the library's generator, the adoption of
// orphaned descendants, the killing of every descendant when it ends, and
// the stop signals. So games run one to a process (a program that runs many
// forks a worker for each, or runs curling-match).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "options/game_options.h"
#include "rules/game.h"

namespace record {
class RecordSink;
}  // namespace record

namespace match {

// Progress while the game runs: after each end.
struct EndProgress {
  int end;  // 0-based
  int ends_planned;
  std::array<int, 2> points;
  std::array<int, 2> totals;
  double elapsed_seconds;
};

// Plays one game. Every line of the record goes to `record` (when given) as
// soon as it is known; a record that cannot be written throws RecordError
// after the players are killed. Whatever the players started is ended
// before it returns. With a `transcript`, every message both ways goes to it
// as a line: the seconds since the game started, the seat and the text
// ("0.004 to A: ISREADY", "0.006 from A: READYOK"; bytes that are not
// printable shown escaped).
//
// Each line a player writes to its standard error goes to the referee's,
// labelled with ErrorLabel ("[game 12 curling-ai] text").
rules::GameResult PlayGame(const options::GameSetup& setup, record::RecordSink* record,
                           const std::function<void(const EndProgress&)>& on_end = {},
                           std::ostream* transcript = nullptr);

// The label of a player's standard error lines: its shown name, after
// "game N " in a tournament; bytes that are not printable shown escaped.
std::string ErrorLabel(const options::GameSetup& setup, rules::Team team);

}  // namespace match
