// The referee protocol: one read of standard input is one message; the first
// token is the command, its values follow. The live state is kept here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "curlsim/simulator.h"

namespace player {

inline constexpr size_t kInputBufferSize = 1024;

// Everything that carries over from one message to the next.
struct PlayerState {
  GameState live{};          // scores and stones zero; unset counters start at 0
  int32_t time_left[2]{};    // side 0, side 1, in ms, as the last "GO" gave them
  int32_t score_holder = 0;  // the last "SCORE" value extracted
  ShotTarget target{};
  ShotVelocity velocity{};    // as CreateShot last left it
  uint32_t random_state = 1;  // opening-shot generator, never reseeded
};

// Where a turn's output goes: the reply to the referee, the line end after
// "GAMEOVER", and the echo of a message that is not recognised.
class ProtocolOutput {
 public:
  virtual ~ProtocolOutput() = default;
  virtual void Reply(std::string_view reply) = 0;
  virtual void GameOver() = 0;
  virtual void Unrecognised(std::string_view text) = 0;
};

enum class TurnOutcome { kContinue, kGameOver, kUnrecognised };

// The message text of one read: the buffer up to its first zero byte, or
// all of it when no zero byte is there.
std::string_view MessageText(const char* buffer, size_t size);

// Next number of the opening-shot generator: a 32-bit linear congruence,
// 15 bits of it.
int32_t NextOpeningRandom(uint32_t& state);

// "BESTSHOT vx vy curl" in the stream's default format, with no line end.
std::string FormatBestShot(const ShotVelocity& velocity);

// Handles one message. Needs CreateShot, Simulation and the process clock.
TurnOutcome HandleMessage(PlayerState& player, std::string_view text, ProtocolOutput& output);

// The process: reads standard input until a message ends the run, and
// returns the exit code (0 after "GAMEOVER", 1 otherwise).
int RunCommandLoop();

}  // namespace player
