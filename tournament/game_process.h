// One game of a tournament in a process of its own: curling-match, so that
// games share no library state and a crash of one takes nothing else down.
//
// Its standard output is the tournament's pipe, which its players can reach
// too: what is kept of it is bounded, and the game ends when curling-match
// ends, even while something it left behind still holds the pipe open.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "record/bounded_json.h"
#include "seeds/secret.h"
#include "tournament/schedule.h"

namespace tournament {

// A result line of the most a bounded JSON line can be, and its line end.
inline constexpr size_t kMaxGameOutputBytes = record::kMaxJsonLineBytes + 1;

struct GameProcess {
  pid_t pid = -1;
  int output = -1;           // curling-match's standard output: its result line
  std::string text;          // read so far, at most kMaxGameOutputBytes
  bool overflowed = false;   // more than that came
  std::optional<int> ended;  // its wait status, once it is reaped
  GameKey key;
  seeds::Secret secret;       // its pair's
  std::array<int, 2> seat{};  // entrant index of A and of B
  bool stopped = false;       // asked to stop its game
};

// Starts `argv` (curling-match and its options) in a process group of its
// own that dies with this process, handing it the game's secret out of its
// command line, which every user can read. Between fork and exec only
// async-signal-safe calls are made. False, with a reason, when it cannot.
bool StartGame(const std::vector<std::string>& argv, GameProcess& game, std::string& error);

// Stops a game: its curling-match then kills its players and exits.
void StopGame(const GameProcess& game);

// Reads what is ready on the game's output (the caller knows something is);
// false at its end. Bytes past kMaxGameOutputBytes are dropped and mark it
// overflowed.
bool ReadOutput(GameProcess& game);

// Whether the game's curling-match has ended, without waiting; reaps it
// when it has.
bool HasEnded(GameProcess& game);

// Closes the output of a game whose output ended or whose curling-match
// ended (then after taking what is left in the pipe, without waiting for a
// writer that outlived it), reaps curling-match if need be and returns its
// wait status.
int ReapGame(GameProcess& game);

}  // namespace tournament
