// What a person watching the match sees: how its shots' seeds are made, a
// progress line per end, and the scoreboard with a secret game's secret at
// the end.
#pragma once

#include <array>
#include <string>

#include "match/game.h"
#include "seeds/seeding.h"

namespace match {

// "end 3/10  A 1  B 0  |  A 2 - 1 B  |  1.2 s, about 2.8 s to go"
std::string FormatProgress(const EndProgress& progress);

// How the shots' seeds are made, said before the game: "public seed 5", or
// "seed: secret, shown when the game ends".
std::string FormatSeedingAtStart(const seeds::Seeding& seeding);

// A secret game's secret, said when it is over ("Secret: 00ff..., the key of
// every shot's seed\n"); "" for a public seed.
std::string FormatSecretAtEnd(const seeds::Seeding& seeding);

// A row per team, a column per end, the total; '*' marks the hammer of the
// first end; in mixed doubles, the end of each team's power play; a line per
// player that reported tallies of itself; then the result with its reason.
std::string FormatScoreboard(const rules::GameResult& result,
                             const std::array<std::string, 2>& names);

}  // namespace match
