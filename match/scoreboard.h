// What a person watching the match sees: a progress line per end and the
// scoreboard at the end.
#pragma once

#include <array>
#include <string>

#include "match/game.h"

namespace referee {

// "end 3/10  A 1  B 0  |  A 2 - 1 B  |  1.2 s, about 2.8 s to go"
std::string FormatProgress(const EndProgress& progress);

// A row per team, a column per end, the total; '*' marks the hammer of the
// first end; in mixed doubles, the end of each team's power play; then the
// result with its reason.
std::string FormatScoreboard(const GameResult& result, const std::array<std::string, 2>& names);

}  // namespace referee
