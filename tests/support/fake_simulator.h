// An in-process stand-in for the simulator library and the process clock,
// linked in their place. It records every call and plays scripted outcomes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "curlsim/simulator.h"

namespace fake {

struct SimulationCall {
  GameState state;  // as received
  ShotVelocity velocity;
  float error;
  uint32_t seed;
  int32_t time_limit;
};

// CreateShot writes the target into the velocity (vx = x, vy = y, same
// curl), so every simulation knows what was aimed at. By default Simulation
// leaves the thrown stone on that target; `outcome` replaces that.
struct Simulator {
  std::vector<ShotTarget> created;
  std::vector<SimulationCall> simulated;
  std::function<void(GameState&, const ShotTarget& aimed)> outcome;
};

Simulator& simulator();

// The process clock: returns `now`, then advances it by `step` per read.
struct Clock {
  int32_t now = 0;
  int32_t step = 0;
  int reads = 0;
};

Clock& clock();

// Clears the records, the outcome script and the clock.
void reset();

}  // namespace fake
