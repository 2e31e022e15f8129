// The execution error: a generator written down here (not a standard-library
// distribution, whose output differs between implementations), so that one
// seed gives the same shots on every machine.
#pragma once

#include <cstdint>

#include "curlsim/simulator.h"

namespace physics {

// SplitMix64 (seeds/split_mix.h): a 64-bit state advanced by a constant, then
// mixed.
struct RandomGenerator {
  uint64_t state;
  uint64_t next();
  // Uniform in (0, 1], 53 bits.
  double uniform_open_zero();
};

// Two independent standard normal numbers (Box-Muller).
void standard_normal_pair(RandomGenerator& generator, double& first, double& second);

// The generator that seed 0 continues; it starts from a fixed seed when the
// library loads.
RandomGenerator& library_generator();

// Applies the seed rule: 0 continues the library generator, any other value
// restarts it from that seed.
RandomGenerator& generator_for_seed(uint32_t seed);

// A generator of the caller's own in the state that generator_for_seed(seed)
// gives the library's, for seed other than 0: it draws the same numbers.
RandomGenerator seeded_generator(uint32_t seed);

// The velocity actually played: the one whose free rest point lies at the
// aimed rest point moved by a two-dimensional Gaussian of deviation `error`
// in each axis. Returns false if the result is not a finite velocity.
bool perturb_velocity(double vx, double vy, int spin, double error, RandomGenerator& generator,
                      float& played_vx, float& played_vy);

// The same for a shot, whose curl gives the spin: what PerturbShot plays,
// drawn from `generator` (a caller's own, for samples on several threads).
// `played` is the shot itself when this returns false.
bool perturb_shot(const ShotVelocity& shot, double error, RandomGenerator& generator,
                  ShotVelocity& played);

}  // namespace physics
