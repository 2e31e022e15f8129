// Arbitrary record bytes and arguments into Simulation: it must not crash,
// hang or invoke undefined behaviour, must refuse (-1) without touching the
// record, and otherwise (a count, or -2 at the work cap) must write the
// record with no stone at a position that is not finite. The input is the
// record, the velocity, error, seed and time limit, in that order, as bytes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "curlsim/simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GameState state{};
  ShotVelocity shot{};
  float error = 0.0f;
  uint32_t seed = 0;
  int32_t limit = -1;
  const size_t need = sizeof state + sizeof shot + sizeof error + sizeof seed + sizeof limit;
  if (size < need) return 0;
  std::memcpy(&state, data, sizeof state);
  data += sizeof state;
  std::memcpy(&shot, data, sizeof shot);
  data += sizeof shot;
  std::memcpy(&error, data, sizeof error);
  data += sizeof error;
  std::memcpy(&seed, data, sizeof seed);
  data += sizeof seed;
  std::memcpy(&limit, data, sizeof limit);
  // Keep the simulated time reasonable; the argument range itself is covered.
  if (limit > 600000) limit = 600000;

  const GameState before = state;
  const int result = Simulation(&state, shot, error, seed, limit);
  if (result == -1) {
    if (std::memcmp(&state, &before, sizeof state) != 0) std::abort();
    return 0;
  }
  if (result < -2) std::abort();
  if (state.shot_num != before.shot_num + 1) std::abort();
  for (int i = 0; i < 16; ++i)
    if (i < state.shot_num &&
        (!std::isfinite(state.stones[i].x) || !std::isfinite(state.stones[i].y)))
      std::abort();
  return 0;
}
