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
#include <optional>
#include <string>
#include <vector>

#include "referee/rules.h"

namespace referee {

class RecordSink;

struct Player {
  std::string name;                  // as the user gave it: shown and recorded
  std::vector<std::string> command;  // the words run
};

struct GameOptions {
  int ends = 10;
  std::optional<double> time_seconds;  // total per team; default 228 s per end
  double noise = 0.145;                // execution error, metres per axis
  uint64_t seed = 1;
  std::chrono::milliseconds ready_timeout{10'000};  // for "READYOK"
  std::chrono::milliseconds stall{1'000};       // a reply unfinished this long after its last byte
  std::chrono::milliseconds exit_grace{1'000};  // to exit after "GAMEOVER"
};

struct GameSetup {
  std::array<Player, 2> players;  // A, then B
  GameOptions options;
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
  kAborted,  // the referee was stopped: nobody wins
};

const char* EndingName(Ending ending);

struct GameResult {
  std::optional<Team> winner;
  Ending ending = Ending::kScore;
  std::optional<Team> failed;
  std::string detail;                      // what happened, for failures and aborts
  std::array<std::vector<int>, 2> points;  // per end played, per team
  std::array<int, 2> totals{};
  std::array<int64_t, 2> time_used_ms{};  // thinking time each team used
  Team first_hammer = Team::kB;
  int stop_signal = 0;  // the signal that aborted the game
};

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
// before it returns.
GameResult PlayGame(const GameSetup& setup, RecordSink* record,
                    const std::function<void(const EndProgress&)>& on_end = {});

}  // namespace referee
