// What a game must be to count, whoever reports it: a line of a results
// file or the result of a referee. Each check returns "" when the game
// passes, else what is wrong, in words that name the fields as the results
// file does (pairings, pairs and legs counted from 0, as there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tournament/entrants.h"
#include "tournament/results.h"
#include "tournament/schedule.h"

namespace referee::tournament {

// The game agrees with itself: as many ends for A as for B, no negative
// points, each score the sum of its team's points and its start_score; a reason that a game
// can end with, other than "aborted" (an aborted game counts for nobody);
// a game played out ("score" or "draw") names no failed team and is won by
// the team with more points, or by nobody on equal points; a failure names
// the team that failed, and the other team won.
std::string WhatIsWrongWithOutcome(const GameOutcome& game);

// The game is where `schedule` puts it: its pairing, pair and leg exist and
// belong to `shard`; its seed or secret is its pair's under `identity`; the
// entrants sit in the seats of its leg.
std::string WhatIsWrongWithPlace(const GameOutcome& game, const Schedule& schedule,
                                 const Shard& shard, const Identity& identity);

}  // namespace referee::tournament
