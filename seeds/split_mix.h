// SplitMix64, the one mixer behind every seed derived in the open: a
// generator's draws, the public shot seeds and a tournament's game seeds. A
// change here changes every game played from a seed, so each user's outputs
// are pinned by a test. (A secret game's shot seeds come from a keyed hash
// instead: see siphash.h.)
#pragma once

#include <cstdint>

namespace seeds {

// The generator's increment: 2^64 over the golden ratio, odd.
inline constexpr uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ULL;

// SplitMix64's finaliser: every bit of `z` reaches every bit of the result.
constexpr uint64_t SplitMixFinal(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The generator's step: advances `state` and returns its next draw.
constexpr uint64_t SplitMixNext(uint64_t& state) {
  state += kGoldenGamma;
  return SplitMixFinal(state);
}

// Folds `part` into the hash `h` (after the bits before it, so that the order
// of the parts counts), then mixes.
constexpr uint64_t SplitMixCombine(uint64_t h, uint64_t part) {
  return SplitMixFinal(h ^ (part + kGoldenGamma + (h << 6) + (h >> 2)));
}

}  // namespace seeds
