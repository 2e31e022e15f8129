// The seed of each shot's execution error, fixed by the game seed.
#pragma once

#include <cstdint>

namespace referee {

// A fixed hash of the game seed, the game's number, the end and the shot;
// never 0 (which would continue the library's generator instead).
uint32_t ShotSeed(uint64_t game_seed, int game, int end, int shot);

}  // namespace referee
