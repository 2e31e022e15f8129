// One game between two player programs: the conversation, the physics of
// every shot, the rules, the clocks and the record.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "referee/record.h"
#include "referee/rules.h"

namespace referee {

struct MatchOptions {
  std::array<std::vector<std::string>, 2> players;  // command words of A and B
  std::array<std::string, 2> player_names;          // as given on the command line
  int ends = 10;
  std::optional<double> time_seconds;  // total per team; default 228 s per end
  double noise = 0.145;
  uint64_t seed = 1;
  std::chrono::milliseconds ready_timeout{10'000};  // for "READYOK"
};

// How a game ended. A failure names the team that failed and loses it.
enum class Ending {
  kScore,
  kDraw,
  kCrash,
  kDisconnect,
  kIllegalReply,
  kNonFiniteVelocity,
  kTimeForfeit,
  kNoAnswer,
};

const char* EndingName(Ending ending);

struct MatchResult {
  std::optional<Team> winner;
  Ending ending = Ending::kScore;
  std::optional<Team> failed;
  std::string detail;                      // what happened, for failures
  std::array<std::vector<int>, 2> points;  // per end, per team
  std::array<int, 2> totals{};
  Team first_hammer = Team::kB;
};

// Progress while the game runs: after each end.
struct EndProgress {
  int end;  // 0-based
  int ends_planned;
  std::array<int, 2> points;
  std::array<int, 2> totals;
  double elapsed_seconds;
};

// The per-shot seed of the execution error: a fixed hash of the match seed,
// the game, the end and the shot; never 0.
uint32_t ShotSeed(uint64_t match_seed, int game, int end, int shot);

// "POSITION" with the 32 coordinates, written to round-trip (%.9g).
std::string PositionMessage(const GameState& state);

MatchResult PlayMatch(const MatchOptions& options, RecordWriter& record,
                      const std::function<void(const EndProgress&)>& on_end);

}  // namespace referee
