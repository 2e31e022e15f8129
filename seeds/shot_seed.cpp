/*
 * Turns an end and a shot into a nonzero 32-bit seed. It uses SplitMix mixing of a public seed, or
 * SipHash keyed with the game's secret.
 */
#include "seeds/shot_seed.h"

#include <array>
#include <cassert>
#include <initializer_list>

#include "seeds/siphash.h"
#include "seeds/split_mix.h"

namespace seeds {

uint32_t ShotSeed(uint64_t game_seed, int game, int end, int shot) {
  // SplitMix64 over the numbers in turn.
  uint64_t h = game_seed;
  for (uint64_t part :
       {static_cast<uint64_t>(game), static_cast<uint64_t>(end), static_cast<uint64_t>(shot)})
    h = SplitMixCombine(h, part);
  // Folding the high half onto the low half lets all 64 bits reach the seed.
  const uint32_t seed = static_cast<uint32_t>(h ^ (h >> 32));
  return seed == 0 ? 1 : seed;
}

uint32_t SecretShotSeed(const Secret& secret, int end, int shot) {
  assert(end >= 0 && shot >= 0);
  std::array<uint8_t, 12> message = {'s', 'h', 'o', 't'};
  for (int i = 0; i < 4; ++i) {
    message[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(end) >> (8 * i));
    // End 2 and shot 5 give the bytes 2, 0, 0, 0 and then 5, 0, 0, 0 after the four letters.
    message[8 + i] = static_cast<uint8_t>(static_cast<uint32_t>(shot) >> (8 * i));
  }
  const uint32_t seed = static_cast<uint32_t>(SipHash24(secret.bytes, message));
  return seed == 0 ? 1 : seed;
}

}  // namespace seeds
