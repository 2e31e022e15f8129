// Latency of one "GO" decision on the real library: a middle-of-the-end
// position with eight stones in play and ample time, so that the search
// spends its whole budget of refinement points. Simulation calls are counted
// through the linker's --wrap, and the benchmark fails unless every decision
// made all of them (98 sweep shots, 1000 points of two shots, two draws).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "curlsim/simulator.h"
#include "player/decide_shot.h"
#include "player/process_clock.h"

// The linker's --wrap=Simulation gives these two names; they are its, not ours.
extern "C" int __real_Simulation(  // NOLINT(bugprone-reserved-identifier)
    GameState*, ShotVelocity, float, uint32_t, int32_t);

namespace {
int64_t simulations = 0;
}

extern "C" int __wrap_Simulation(  // NOLINT(bugprone-reserved-identifier)
    GameState* state, ShotVelocity shot, float error, uint32_t seed, int32_t limit) {
  ++simulations;
  return __real_Simulation(state, shot, error, seed, limit);
}

namespace {

GameState MiddleOfTheEnd() {
  GameState state{};
  state.shot_num = 8;
  state.current_end = 3;
  state.last_end = 9;
  // Side 0 to throw, with three stones in the house; side 1 has guards.
  const StonePosition stones[8] = {
      {2.375f, 4.88f}, {1.6f, 8.5f},   {2.0f, 5.3f},   {3.1f, 8.8f},
      {2.75f, 4.5f},   {2.375f, 9.5f}, {2.375f, 5.5f}, {2.2f, 7.4f},
  };
  for (int i = 0; i < 8; ++i) state.stones[i] = stones[i];
  return state;
}

void BM_DecideShot(benchmark::State& bench) {
  const GameState state = MiddleOfTheEnd();
  const int32_t time_left[2] = {1'000'000, 1'000'000};
  for (auto _ : bench) {
    simulations = 0;
    const ShotTarget target =
        player::DecideShot(state, time_left, player::ProcessClockMilliseconds());
    benchmark::DoNotOptimize(target);
    if (simulations != 2100) {
      bench.SkipWithError("the search did not spend its full budget");
      break;
    }
  }
  bench.counters["simulations"] = static_cast<double>(simulations);
}
BENCHMARK(BM_DecideShot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
