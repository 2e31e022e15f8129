// Before a run's first game, each player started once as a game starts it
// (isolated, with its memory limit and environment) and asked "ISREADY": a
// player that cannot start or answer stops the run before any game, named
// with its command and its error, rather than losing every game it is given.
#pragma once

#include <string>
#include <vector>

#include "options/game_options.h"
#include "tournament/entrants.h"

namespace tournament {

// The most of a player's standard error that a pre-flight failure quotes.
inline constexpr size_t kShownPlayerErrorBytes = 512;

// "" when every entrant answered "READYOK" within `options.ready_timeout`;
// else, for the first that did not, "NAME (COMMAND): WHAT: ITS STANDARD
// ERROR" (what it wrote there, escaped and cut to kShownPlayerErrorBytes).
// Uses the options' isolation, player memory, player environment, hidden
// files, ready timeout and stall limit. Each player is checked in a process
// of its own; one whose check ends without an answer (a player that kills
// its parent) is left to its games, with a warning.
std::string PreflightProblem(const std::vector<Entrant>& entrants,
                             const options::GameOptions& options);

}  // namespace tournament
