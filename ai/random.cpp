/*
 * Per-thread random numbers from a SplitMix state: uniform doubles, normal pairs by Box-Muller,
 * and seeds for independent streams.
 */
#include "ai/random.h"

#include <cmath>
#include <numbers>

#include "seeds/split_mix.h"

namespace ai {

uint64_t Random::Next() { return seeds::SplitMixNext(state_); }

// Keeps the top 53 bits, 0 to 2^53−1; adding 1 gives 1 to 2^53, so the result is in (0, 1] and the
// log in Normal never sees 0.
double Random::UniformOpenZero() { return static_cast<double>((Next() >> 11) + 1) * 0x1.0p-53; }

double Random::Normal() {
  if (has_spare_) {
    has_spare_ = false;
    return spare_;
  }
  const double radius = std::sqrt(-2.0 * std::log(UniformOpenZero()));
  const double angle = 2.0 * std::numbers::pi * UniformOpenZero();
  // The pair's second value is returned by the next call.
  spare_ = radius * std::sin(angle);
  has_spare_ = true;
  return radius * std::cos(angle);
}

uint64_t StreamSeed(uint64_t parent, uint64_t first, uint64_t second) {
  using seeds::SplitMixFinal;
  return SplitMixFinal(SplitMixFinal(parent ^ SplitMixFinal(first + 0x632BE59BD9B4E019ULL)) +
                       SplitMixFinal(second ^ 0x8CB92BA72F3D8DD7ULL));
}

}  // namespace ai
