// The library's calls allocate nothing on the heap, whatever the scene.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "curlsim/simulator.h"
#include "tests/support/scenes.h"

namespace {
// Counts every call of the replacement operator new below, from any thread of the test binary.
std::atomic<long> allocations{0};
}

// Replaces global operator new for the whole binary; a zero-byte request becomes a one-byte malloc
// so a usable pointer comes back, and a failed malloc throws.
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Both deletes free with std::free, matching the malloc in operator new.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

TEST(Allocation, SimulationAllocatesNothing) {
  std::vector<scenes::Scene> all = scenes::benchmark_scenes();
  for (int n = 1; n <= 15; ++n) all.push_back(scenes::takeout_with_stones(n));
  for (const auto& scene : all) {
    GameState state = scene.state;
    ShotVelocity played{};
    // Only allocations between this snapshot and the check count, so building the scenes above may
    // allocate freely.
    const long before = allocations.load();
    Simulation(&state, scene.shot, 0.145f, 5, -1);
    PerturbShot(scene.shot, 0.145f, 5, &played);
    CreateShot(ShotTarget{1.0f, 2.0f, 1}, &played);
    const float error = 0.145f;
    const uint32_t seed = 5;
    StonePosition after[16];
    int32_t result = 0;
    // A batch of one: the addresses of single values serve as arrays of length one.
    SimulationBatch(1, &scene.state.shot_num, scene.state.stones, &scene.shot, &error, &seed, -1,
                    after, &result);
    EXPECT_EQ(allocations.load() - before, 0) << scene.name;
  }
}
