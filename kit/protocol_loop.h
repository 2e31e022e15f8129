// The referee protocol for the baseline players: one read of standard input
// is one message, one write one reply. The loop keeps the position that
// POSITION and SETSTATE describe and asks the player for a shot on GO.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "curlsim/simulator.h"

namespace baselines {

// A player's decision: the shot to throw from this position, whose
// shot_num is the index of the stone about to be thrown.
using ChooseShot = std::function<ShotVelocity(const GameState& state)>;

// What GO tells a player beyond the position: both clocks, and the game's
// score as the SCORE messages since NEWGAME told it.
struct TurnContext {
  int64_t time_first_ms = 0;   // the team that throws first in this end
  int64_t time_second_ms = 0;  // the team with the hammer
  int own_points = 0;
  int other_points = 0;

  // The thinking time left to the player about to throw.
  int64_t OwnTimeMs(const GameState& state) const {
    return state.turn_flag ? time_second_ms : time_first_ms;
  }
};

// A decision that also reads the clocks and the score.
using ChooseShotInGame = std::function<ShotVelocity(const GameState&, const TurnContext&)>;

// What the loop keeps between messages.
struct Session {
  GameState state{};
  TurnContext context{};
};

struct Response {
  std::optional<std::string> reply;  // written as one message, with no line end
  bool game_over = false;
};

// One message, with an optional trailing line end (typed in a terminal).
// A message that is not understood is reported on standard error and
// otherwise ignored: the referee judges the game, the player keeps playing.
Response HandleMessage(GameState& state, std::string_view message, const ChooseShot& choose);

// The same, keeping the clocks of GO and the points of SCORE (reset by
// NEWGAME) for the decision.
Response HandleMessage(Session& session, std::string_view message, const ChooseShotInGame& choose);

// Answers the referee until GAMEOVER (exit status 0) or the end of input
// (exit status 0: the referee went away first).
int RunProtocolLoop(const ChooseShot& choose);
int RunProtocolLoop(const ChooseShotInGame& choose);

}  // namespace baselines
