// The referee protocol for the baseline players: one read of standard input
// is one message, one write one reply. The loop keeps the position that
// POSITION and SETSTATE describe and asks the player for a shot on GO; in
// mixed doubles, for its placement on PLACE.
//
// A player plays the standard game, and mixed doubles too when it says how
// it places (a ChoosePlacement). One that does not, asked by "RULES" to play
// mixed doubles (or any rules it does not know), says so on standard error
// and exits with status 1: the referee ends the game as "unsupported rules".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "curlsim/simulator.h"
#include "rules/mixed_doubles.h"
#include "rules/rule_set.h"

namespace kit {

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
  rules::RuleSet rules = rules::RuleSet::kStandard;  // as RULES agreed
  // Mixed doubles: the power plays each side has left, as the last PLACE
  // said or as the openings of the ends show (a power play's positioned
  // stones); power_play_checked_end is the last end whose opening was read.
  int own_power_plays = rules::mixed_doubles::kPowerPlaysPerGame;
  int other_power_plays = rules::mixed_doubles::kPowerPlaysPerGame;
  int power_play_checked_end = -1;

  // The thinking time left to the player about to throw.
  int64_t OwnTimeMs(const GameState& state) const {
    return state.turn_flag ? time_second_ms : time_first_ms;
  }
};

// A decision that also reads the clocks and the score.
using ChooseShotInGame = std::function<ShotVelocity(const GameState&, const TurnContext&)>;

// What "PLACE end mine theirs" asks: the end, from 0, and the power plays
// that this player and its opponent can still use in it (none in an extra
// end); with the game's last end as the loop knows it.
struct PlaceRequest {
  int end = 0;
  int own_power_plays = 0;
  int other_power_plays = 0;
  int last_end = 0;
};

// Where a player that plays mixed doubles puts its positioned stone. A power
// play is legal only when own_power_plays is above 0.
using ChoosePlacement =
    std::function<rules::mixed_doubles::Placement(const PlaceRequest&, const TurnContext&)>;

// The baselines' placement: the house, never a power play.
rules::mixed_doubles::Placement TakeTheHouse(const PlaceRequest&, const TurnContext&);

// What the loop keeps between messages.
struct Session {
  GameState state{};
  TurnContext context{};
};

struct Response {
  std::optional<std::string> reply;  // written as one message, with no line end
  bool game_over = false;
  bool unsupported_rules = false;  // asked to play rules it does not: the loop ends (status 1)
};

// One message, with an optional trailing line end (typed in a terminal).
// A message that is not understood is reported on standard error and
// otherwise ignored: the referee judges the game, the player keeps playing.
Response HandleMessage(GameState& state, std::string_view message, const ChooseShot& choose);

// The same, keeping the clocks of GO and the points of SCORE (reset by
// NEWGAME) for the decision, and the rules that RULES agreed; with `place`,
// it plays mixed doubles too. Until SETSTATE tells the game's last end, the
// state's last_end is that of the rules' usual number of ends (PLACE comes
// before the first end's SETSTATE).
Response HandleMessage(Session& session, std::string_view message, const ChooseShotInGame& choose,
                       const ChoosePlacement& place = {});

// Answers the referee until GAMEOVER (exit status 0) or the end of input
// (exit status 0: the referee went away first); asked to play rules that it
// does not, it exits with status 1. With `place`, it plays mixed doubles.
int RunProtocolLoop(const ChooseShot& choose, const ChoosePlacement& place = {});
int RunProtocolLoop(const ChooseShotInGame& choose, const ChoosePlacement& place = {});

}  // namespace kit
