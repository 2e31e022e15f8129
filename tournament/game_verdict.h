// Whether a game that a curling-match process played counts. Its players
// may be hostile: one can write into its referee's standard output (the
// tournament's pipe) and kill its referee. So a game counts only when its
// curling-match exited as it does after a game played to its end, its
// standard output is exactly one result line, that result is the last line
// of the record it wrote, and the game agrees with itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "tournament/results.h"
#include "tournament/schedule.h"

namespace tournament {

// curling-match's exit status after a game played to its end, whoever won
// or failed (see match/main.cpp: 1 is an error, 2 bad usage, 128 + N a
// stop by signal N).
inline constexpr int kGamePlayedStatus = 0;

// What the tournament saw of a game's curling-match.
struct PlayedGame {
  int wait_status = 0;
  std::string output;       // its standard output, as far as it was kept
  bool overflowed = false;  // it wrote more than was kept
  std::string record_path;  // the record it was told to write
};

// The game, or nullopt with the reason it does not count in `why`.
std::optional<GameOutcome> AcceptGame(const PlayedGame& played, const GameKey& key,
                                      const PairSeed& seed, const std::array<int, 2>& seat,
                                      std::string& why);

}  // namespace tournament
