// Cost of one Simulation call on the reference scenes, the growth with the
// number of stones in play, draws into stacked stones and draws pressing on a
// row of touching stones (input that play never produces, whose work the
// library bounds), and the fixed-step integrator on the reference scenes.
#include <benchmark/benchmark.h>

#include "curlsim/simulator.h"
#include "tests/support/reference_integrator.h"
#include "tests/support/scenes.h"

namespace {

void run_engine(benchmark::State& bench, const scenes::Scene& scene) {
  int collisions = 0;
  for (auto _ : bench) {
    GameState state = scene.state;
    collisions = Simulation(&state, scene.shot, 0.0f, 0, -1);
    benchmark::DoNotOptimize(state);
  }
  bench.counters["collisions"] = collisions;
}

void run_integrator(benchmark::State& bench, const scenes::Scene& scene) {
  for (auto _ : bench) {
    reference::Result result = reference::integrate_shot(scene.state, scene.shot, 1e-3);
    benchmark::DoNotOptimize(result);
  }
}

void register_all() {
  for (const scenes::Scene& scene : scenes::benchmark_scenes()) {
    benchmark::RegisterBenchmark(("engine/" + scene.name).c_str(), run_engine, scene)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("integrator_1ms/" + scene.name).c_str(), run_integrator, scene)
        ->Unit(benchmark::kMicrosecond);
  }
  for (int stones : {1, 4, 8, 15}) {
    const scenes::Scene scene = scenes::takeout_with_stones(stones);
    benchmark::RegisterBenchmark(("engine_growth/" + scene.name).c_str(), run_engine, scene)
        ->Unit(benchmark::kMicrosecond);
  }
  for (int stones : {2, 3, 4, 5, 8, 9, 13, 15}) {
    const scenes::Scene scene = scenes::draw_into_stack(stones);
    benchmark::RegisterBenchmark(("stacked/" + scene.name).c_str(), run_engine, scene)
        ->Unit(benchmark::kMicrosecond);
  }
  // Two touching stones are a freeze of play; the draw curls along the last
  // one whatever the row's length.
  for (int stones : {2, 10, 11, 12}) {
    const scenes::Scene scene = scenes::draw_pressing_on_row(stones);
    benchmark::RegisterBenchmark(("touching/" + scene.name).c_str(), run_engine, scene)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const scenes::Scene& scene :
       {scenes::draw_along_touching_square(), scenes::draw_jamming_touching_ring()}) {
    benchmark::RegisterBenchmark(("touching/" + scene.name).c_str(), run_engine, scene)
        ->Unit(benchmark::kMicrosecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
