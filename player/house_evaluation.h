// Values a stone layout for one side from the stones in the house.
//
// All arithmetic is single precision and distances are squared distances
// from the tee; no square root is taken. Only the stones already thrown in
// the end (indices below shot_num, at most sixteen) are considered.
#pragma once

#include <cstdint>

#include "curlsim/simulator.h"
#include "rules/sheet.h"

namespace player {

// Signed count of scoring stones: positive when `side` scores, negative when
// the other side does. It follows throw order: a stone counts when it is in
// the house and nearer than every stone of the other side thrown before it.
int32_t ScoringCount(const GameState& state, int32_t side);

// For each side, how many of its stones lie in the house and their mean
// squared distance (0 with no stone in the house). Both arrays always written.
void HouseSpread(const GameState& state, float mean[2], int32_t count[2]);

// One positive, finite value: higher is better for `side`.
float PositionValue(const GameState& state, int32_t side);

}  // namespace player
