// One game of a tournament in a process of its own: curling-match, so that
// games share no library state and a crash of one takes nothing else down.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tournament/schedule.h"

namespace referee::tournament {

struct GameProcess {
  pid_t pid = -1;
  int output = -1;   // curling-match's standard output: its result line
  std::string text;  // read so far
  GameKey key;
  uint64_t seed = 0;
  std::array<int, 2> seat{};  // entrant index of A and of B
  bool stopped = false;       // asked to stop its game
};

// Starts `argv` (curling-match and its options) in a process group of its
// own that dies with this process. Between fork and exec only
// async-signal-safe calls are made. False, with a reason, when it cannot.
bool StartGame(const std::vector<std::string>& argv, GameProcess& game, std::string& error);

// Stops a game: its curling-match then kills its players and exits.
void StopGame(const GameProcess& game);

// Reaps a game process whose output has closed; its wait status.
int ReapGame(GameProcess& game);

}  // namespace referee::tournament
