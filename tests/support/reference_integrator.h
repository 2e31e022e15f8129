// A plain fixed-step integrator of the same motion laws, contact law and
// out-of-play rules as the simulator. Slow and simple on purpose: tests and
// benchmarks measure the closed-form engine against it.
#pragma once

#include "curlsim/simulator.h"

namespace reference {

struct Result {
  GameState state;
  int collisions;
};

// Plays the shot exactly (no execution error) with steps of `step` seconds.
Result integrate_shot(const GameState& before, ShotVelocity shot, double step);

}  // namespace reference
