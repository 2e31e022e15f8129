// The shot decision: what to throw when at least one stone of the end has
// been played.
#pragma once

#include <cstdint>

#include "curlsim/simulator.h"

namespace player {

// Chooses the target for the side to move (shot_num & 1) in `state`, which is
// only read. time_left holds the thinking time of side 0 and side 1 in ms;
// start_clock is the clock reading taken when the "GO" line was read.
ShotTarget DecideShot(const GameState& state, const int32_t time_left[2], int32_t start_clock);

// The opponent's stone nearest the tee among those thrown so far, or -1.
// Stones with an x or y of exactly 0 (out of play) are passed over.
int32_t NearestOpponentStone(const GameState& state);

}  // namespace player
