// A game's options: the rules it is played under and how the match runs its
// players (isolated or not, their memory and environment, the files they
// must not see, the time-outs of their replies); and a game set up with them.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rules/game.h"
#include "rules/situation.h"

namespace options {

// Whether players run isolated from the machine and from each other.
enum class Isolation {
  kWherePossible,  // isolated where the machine allows it, else as they are
  kRequired,       // isolated, or no game
  kOff,            // as they are: the user's own programs, trusted
};

// The modes by the names that command lines give them: auto, required, off.
const std::map<std::string, Isolation>& IsolationModes();

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's runtime reserves terabytes of address space: no limit there.
inline constexpr uint64_t kDefaultPlayerMemoryMiB = 0;
#else
// An isolated player's address space: far more than any player here needs.
inline constexpr uint64_t kDefaultPlayerMemoryMiB = 4096;
#endif

struct GameOptions : rules::GameRules {
  std::chrono::milliseconds ready_timeout{10'000};  // for "READYOK", and "RULESOK"
  std::chrono::milliseconds stall{1'000};       // a reply unfinished this long after its last byte
  std::chrono::milliseconds exit_grace{1'000};  // to exit after "GAMEOVER"
  Isolation isolation = Isolation::kWherePossible;
  uint64_t player_memory_mib = kDefaultPlayerMemoryMiB;  // 0: unlimited
  // Isolated players' environment besides PATH, LANG, LC_*, TZ, HOME and
  // TMPDIR: "NAME" (the referee's value) or "NAME=VALUE".
  std::vector<std::string> player_env;
  // Files and folders that isolated players must not see: the game's record,
  // report and transcript, a tournament's results and records.
  std::vector<std::string> hidden;
  // While one player thinks, the other's processes are stopped, so that
  // they cannot take its processor; false lets them run (they may ponder).
  bool stop_waiting_player = true;
};

struct GameSetup {
  std::array<rules::Player, 2> players;  // A, then B
  GameOptions options;
  int game_number = 0;  // its number in a tournament, from 1; 0 outside one
  // Where the game starts, when not at the first stone of the first end: of
  // the options' rules and ends, and playable (WhatIsWrongWithSituation).
  std::optional<rules::Situation> start;
};

}  // namespace options
