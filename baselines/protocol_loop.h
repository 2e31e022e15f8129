// The referee protocol for the baseline players: one read of standard input
// is one message, one write one reply. The loop keeps the position that
// POSITION and SETSTATE describe and asks the player for a shot on GO.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sim/simulator.h"

namespace baselines {

// A player's decision: the shot to throw from this position, whose
// shot_num is the index of the stone about to be thrown.
using ChooseShot = std::function<ShotVelocity(const GameState& state)>;

struct Response {
  std::optional<std::string> reply;  // written as one message, with no line end
  bool game_over = false;
};

// One message, with an optional trailing line end (typed in a terminal).
// A message that is not understood is reported on standard error and
// otherwise ignored: the referee judges the game, the player keeps playing.
Response HandleMessage(GameState& state, std::string_view message, const ChooseShot& choose);

// "BESTSHOT vx vy curl", the numbers with 9 significant digits, so that
// they read back as exactly these 32-bit floats.
std::string FormatBestShot(const ShotVelocity& shot);

// Answers the referee until GAMEOVER (exit status 0) or the end of input
// (exit status 0: the referee went away first).
int RunProtocolLoop(const ChooseShot& choose);

}  // namespace baselines
