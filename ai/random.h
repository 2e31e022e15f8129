// The player's own random numbers: SplitMix64 (seeds/split_mix.h) and
// Box-Muller written out, so that one seed draws the same numbers with every
// standard library, and every thread can own a generator (the library's is
// process-wide).
#pragma once

#include <cstdint>

namespace ai {

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}

  uint64_t Next();
  // Uniform in (0, 1], 53 bits.
  double UniformOpenZero();
  // A standard normal number; Box-Muller, both numbers of a pair used.
  double Normal();

 private:
  uint64_t state_;
  double spare_ = 0.0;
  bool has_spare_ = false;
};

// A seed for an independent stream, mixed from a parent seed and two labels
// (for example the sample's number and what the stream is for).
uint64_t StreamSeed(uint64_t parent, uint64_t first, uint64_t second = 0);

}  // namespace ai
