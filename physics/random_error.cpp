/*
 * Draws the execution error: a SplitMix64 stream gives uniform numbers, Box-Muller turns each pair
 * into Gaussians, and the aimed velocity's free rest point, shifted by them, is solved back into
 * the velocity played.
 */
#include "physics/random_error.h"

#include <cassert>
#include <cmath>
#include <numbers>

#include "physics/motion_law.h"
#include "rules/sheet.h"
#include "seeds/split_mix.h"

namespace physics {
namespace {

constexpr uint64_t kLibrarySeed = 0x5eed'c0de'2026'0001ULL;

uint64_t seeded_state(uint64_t seed) { return seed * seeds::kGoldenGamma ^ 0xD1B54A32D192ED03ULL; }

}  // namespace

uint64_t RandomGenerator::next() { return seeds::SplitMixNext(state); }

double RandomGenerator::uniform_open_zero() {
  // The top 53 bits give 0 to 2^53 - 1; adding 1 and scaling gives 2^-53 up to exactly 1.0, so the
  // logarithm in standard_normal_pair never sees 0.
  return static_cast<double>((next() >> 11) + 1) * 0x1.0p-53;
}

void standard_normal_pair(RandomGenerator& generator, double& first, double& second) {
  // A uniform of exactly 1.0 gives radius 0, so both numbers come out 0.
  const double radius = std::sqrt(-2.0 * std::log(generator.uniform_open_zero()));
  const double angle = 2.0 * std::numbers::pi * generator.uniform_open_zero();
  first = radius * std::cos(angle);
  second = radius * std::sin(angle);
}

RandomGenerator& library_generator() {
  static RandomGenerator generator{seeded_state(kLibrarySeed)};
  return generator;
}

RandomGenerator& generator_for_seed(uint32_t seed) {
  RandomGenerator& generator = library_generator();
  // A nonzero seed overwrites the shared generator, so later seed-0 calls continue from that
  // seed's stream.
  if (seed != 0) generator = seeded_generator(seed);
  return generator;
}

RandomGenerator seeded_generator(uint32_t seed) {
  assert(seed != 0);
  return RandomGenerator{seeded_state(seed)};
}

bool perturb_velocity(double vx, double vy, int spin, double error, RandomGenerator& generator,
                      float& played_vx, float& played_vy) {
  double rest_x = 0.0;
  double rest_y = 0.0;
  rest_point(rules::sheet::kReleaseX, rules::sheet::kReleaseY, vx, vy, spin, rest_x, rest_y);
  double dx = 0.0;
  double dy = 0.0;
  standard_normal_pair(generator, dx, dy);
  double out_vx = 0.0;
  double out_vy = 0.0;
  // error scales both Gaussian offsets, in the units of the rest point.
  velocity_to_rest_at(rules::sheet::kReleaseX, rules::sheet::kReleaseY, rest_x + error * dx,
                      rest_y + error * dy, spin, out_vx, out_vy);
  played_vx = static_cast<float>(out_vx);
  played_vy = static_cast<float>(out_vy);
  return std::isfinite(played_vx) && std::isfinite(played_vy);
}

bool perturb_shot(const ShotVelocity& shot, double error, RandomGenerator& generator,
                  ShotVelocity& played) {
  // played holds the shot until the draw succeeds; result takes the trial, so a failed draw leaves
  // played as the shot.
  played = shot;
  ShotVelocity result = shot;
  if (!perturb_velocity(shot.vx, shot.vy, spin_of_curl(shot.curl), error, generator, result.vx,
                        result.vy))
    return false;
  played = result;
  return true;
}

}  // namespace physics
