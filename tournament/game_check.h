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

namespace tournament {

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

// Two copies of one game (the same pairing, pair and leg), as two files or
// two lines of one file may hold them: "" when they agree on what happened
// (seats, points, scores, winner, reason and failed team; not the thinking
// times or the words of a failure's detail, which no two runs share), else
// the first thing they differ in, as "the score 5-3 against 4-3".
std::string WhatDiffersBetweenCopies(const GameOutcome& one, const GameOutcome& other);

// "pair 3 of pairing 1, leg 0", a game's place as a message names it.
std::string GameName(const GameKey& key);

}  // namespace tournament
