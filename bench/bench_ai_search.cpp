// curling-ai's search on one and on two threads, for the speed-up that
// --threads buys: the same position, seed and work budget, so both make the
// same work and only the wall time differs. Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N so
// that the machine's drift falls on both alike; the "work/s" counter is
// what to compare.
#include <benchmark/benchmark.h>

#include "ai/shot_search.h"
#include "rules/rules.h"

namespace {

// The hammer's last stone with a crowded house: the heavy sweep, the most
// candidates, hits that move many stones.
GameState CrowdedLastStone() {
  GameState state{};
  state.shot_num = rules::kLastStone;
  state.current_end = 9;
  state.last_end = 9;
  state.turn_flag = 1;
  const StonePosition stones[] = {{2.375f, 4.6f}, {2.0f, 5.1f}, {2.9f, 4.3f}, {2.2f, 7.6f},
                                  {2.6f, 5.6f},   {1.7f, 4.9f}, {2.4f, 8.4f}, {3.0f, 5.2f}};
  for (int i = 0; i < 8; ++i) state.stones[i] = stones[i];
  return state;
}

// Stone 9 of an end, with a few stones in play: the rollouts' work.
GameState MiddleOfTheEnd() {
  GameState state{};
  state.shot_num = 9;
  state.current_end = 4;
  state.last_end = 9;
  state.turn_flag = 1;
  state.stones[0] = {2.5f, 5.2f};
  state.stones[3] = {2.1f, 7.6f};
  state.stones[6] = {2.375f, 4.7f};
  state.stones[8] = {2.3f, 4.4f};
  return state;
}

void Search(benchmark::State& bench, const GameState& state) {
  ai::SearchSettings settings;
  settings.work_budget = 400'000;
  settings.threads = static_cast<int>(bench.range(0));
  settings.seed = 5;
  long work = 0;
  for (auto _ : bench) {
    const ai::SearchResult result = ai::SearchShot(state, 0, settings);
    benchmark::DoNotOptimize(result.velocity);
    work = result.work;
  }
  bench.counters["work"] = static_cast<double>(work);
  bench.counters["work/s"] =
      benchmark::Counter(static_cast<double>(work), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LastStone(benchmark::State& bench) { Search(bench, CrowdedLastStone()); }
void BM_MiddleOfTheEnd(benchmark::State& bench) { Search(bench, MiddleOfTheEnd()); }
BENCHMARK(BM_LastStone)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MiddleOfTheEnd)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
