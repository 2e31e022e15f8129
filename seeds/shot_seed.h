// The seed of each shot's execution error, in the two ways a game can make
// it: from the game's secret, or from a public game seed.
#pragma once

#include <cstdint>

#include "seeds/secret.h"

namespace seeds {

// From a public game seed: a fixed hash of the seed, the game's number, the
// end and the shot. Anyone who knows the seed can compute it, and so cancel
// the shot's error: for research and reproducible experiments only. Never 0
// (which would continue the library's generator instead).
uint32_t ShotSeed(uint64_t game_seed, int game, int end, int shot);

// From the game's secret: SipHash-2-4 keyed by the secret's bytes over the
// message "shot", the end and the shot (each 4 bytes, little-endian); its
// low 32 bits, or 1 in place of 0.
uint32_t SecretShotSeed(const Secret& secret, int end, int shot);

}  // namespace seeds
