#include "ai/random.h"

#include <cmath>
#include <numbers>

namespace ai {

namespace {

uint64_t Mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

uint64_t Random::Next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  return Mix(state_);
}

double Random::UniformOpenZero() { return static_cast<double>((Next() >> 11) + 1) * 0x1.0p-53; }

double Random::Normal() {
  if (has_spare_) {
    has_spare_ = false;
    return spare_;
  }
  const double radius = std::sqrt(-2.0 * std::log(UniformOpenZero()));
  const double angle = 2.0 * std::numbers::pi * UniformOpenZero();
  spare_ = radius * std::sin(angle);
  has_spare_ = true;
  return radius * std::cos(angle);
}

uint64_t StreamSeed(uint64_t parent, uint64_t first, uint64_t second) {
  return Mix(Mix(parent ^ Mix(first + 0x632BE59BD9B4E019ULL)) +
             Mix(second ^ 0x8CB92BA72F3D8DD7ULL));
}

}  // namespace ai
