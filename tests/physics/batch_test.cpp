// SimulationBatch against Simulation called alone, shot by shot and bit for
// bit, and its independence from the library's shared generator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "curlsim/simulator.h"
#include "tests/support/scenes.h"

namespace {

// The first of shot i's sixteen stones in a batch's arrays.
size_t stones_of(int32_t i) { return 16 * static_cast<size_t>(i); }

// A batch laid out as the call takes it.
struct Batch {
  // One entry per shot, parallel to shots, errors and seeds.
  std::vector<int32_t> shot_nums;
  // Sixteen stones per shot, shot i starting at stones_of(i).
  std::vector<StonePosition> positions;
  std::vector<ShotVelocity> shots;
  std::vector<float> errors;
  std::vector<uint32_t> seeds;
  // Parallel to positions, as results is to shots; add keeps both sized to match.
  std::vector<StonePosition> out;
  std::vector<int32_t> results;

  // Copies all sixteen stones whatever shot_num says, so every shot occupies exactly sixteen
  // slots.
  void add(const GameState& state, ShotVelocity shot, float error, uint32_t seed) {
    shot_nums.push_back(state.shot_num);
    positions.insert(positions.end(), state.stones, state.stones + 16);
    shots.push_back(shot);
    errors.push_back(error);
    seeds.push_back(seed);
    // resize keeps earlier outputs and value-initialises only the new slots.
    out.resize(positions.size());
    results.resize(shots.size());
  }
  int32_t size() const { return static_cast<int32_t>(shots.size()); }
  // Plays shots [first, last) into out and results.
  int run(int32_t first, int32_t last, int32_t time_limit_ms = -1) {
    // Pointers into the middle of each vector hand the call a sub-batch whose shot k is shot
    // first+k; for example first = 2 starts the stones at positions[32].
    return SimulationBatch(last - first, &shot_nums[first], &positions[stones_of(first)],
                           &shots[first], &errors[first], &seeds[first], time_limit_ms,
                           &out[stones_of(first)], &results[first]);
  }
  int run() { return run(0, size()); }
};

bool same_stones(const StonePosition* a, const StonePosition* b) {
  // A byte comparison, so 0.0 against -0.0 counts as different; stricter than comparing floats
  // with ==.
  return std::memcmp(a, b, 16 * sizeof(StonePosition)) == 0;
}

// Every scene of the benchmarks and takeouts among 1 to 15 stones, each with
// no error, and with error under two seeds.
Batch scene_batch() {
  std::vector<scenes::Scene> all = scenes::benchmark_scenes();
  for (int n = 1; n <= 15; ++n) all.push_back(scenes::takeout_with_stones(n));
  Batch batch;
  for (const auto& scene : all) {
    // Error 0 goes with seed 0, while error shots use the nonzero seeds 7 and 0xFFFFFFFF, since a
    // nonzero error with seed 0 is refused in batches. Each scene thus adds three consecutive
    // entries.
    batch.add(scene.state, scene.shot, 0.0f, 0);
    batch.add(scene.state, scene.shot, 0.145f, 7);
    batch.add(scene.state, scene.shot, 0.145f, 0xFFFFFFFFu);
  }
  return batch;
}

// Each shot of the batch against Simulation playing it alone.
void expect_as_single_calls(const Batch& batch, int32_t time_limit_ms = -1) {
  for (int32_t i = 0; i < batch.size(); ++i) {
    // Zeroed first, so fields other than shot_num and stones match on every pass.
    GameState state{};
    state.shot_num = batch.shot_nums[i];
    std::memcpy(state.stones, &batch.positions[stones_of(i)], sizeof state.stones);
    const int result =
        Simulation(&state, batch.shots[i], batch.errors[i], batch.seeds[i], time_limit_ms);
    EXPECT_EQ(batch.results[i], result) << "shot " << i;
    EXPECT_TRUE(same_stones(state.stones, &batch.out[stones_of(i)])) << "shot " << i;
  }
}

TEST(Batch, EveryShotIsTheSingleCallBitForBit) {
  Batch batch = scene_batch();
  // A return of 0 only means the batch arguments were accepted; each shot's outcome is in results.
  ASSERT_EQ(batch.run(), 0);
  expect_as_single_calls(batch);
  // Each rerun plays the same inputs and overwrites out and results, so every limit is checked on
  // its own.
  for (int limit : {0, 1500}) {
    ASSERT_EQ(batch.run(0, batch.size(), limit), 0);
    expect_as_single_calls(batch, limit);
  }
}

TEST(Batch, DrawsNothingFromTheSharedGenerator) {
  const scenes::Scene scene = scenes::draw_into_empty_house();
  // Plays a shot with error and seed 0, which draws from the shared generator, so its result shows
  // where that generator stands.
  auto continued = [&] {
    GameState state = scene.state;
    Simulation(&state, scene.shot, 0.145f, 0, -1);
    return state;
  };
  GameState state = scene.state;
  Simulation(&state, scene.shot, 0.145f, 11, -1);
  const GameState without = continued();
  state = scene.state;
  // Both sequences begin with the same seed-11 call, and the test expects that call to leave the
  // shared generator in the same place each time; only the batch run separates the second
  // sequence.
  Simulation(&state, scene.shot, 0.145f, 11, -1);
  Batch batch = scene_batch();
  ASSERT_EQ(batch.run(), 0);
  const GameState with = continued();
  EXPECT_EQ(std::memcmp(&without, &with, sizeof with), 0);
}

TEST(Batch, HalvesOnTwoThreadsEqualTheWholeOnOne) {
  Batch whole = scene_batch();
  ASSERT_EQ(whole.run(), 0);
  Batch split = scene_batch();
  // The two threads write disjoint ranges, [0, half) and [half, size), of the same out and results
  // vectors.
  const int32_t half = split.size() / 2;
  std::thread first([&] { split.run(0, half); });
  std::thread second([&] { split.run(half, split.size()); });
  first.join();
  second.join();
  EXPECT_EQ(split.results, whole.results);
  // Eight bytes per StonePosition, its two floats.
  EXPECT_EQ(std::memcmp(split.out.data(), whole.out.data(), whole.out.size() * 8), 0);
}

TEST(Batch, WritesInPlace) {
  Batch batch = scene_batch();
  ASSERT_EQ(batch.run(), 0);
  Batch in_place = scene_batch();
  // The output array is the input array, so each shot's stones must be read before they are
  // overwritten.
  ASSERT_EQ(SimulationBatch(in_place.size(), in_place.shot_nums.data(), in_place.positions.data(),
                            in_place.shots.data(), in_place.errors.data(), in_place.seeds.data(),
                            -1, in_place.positions.data(), in_place.results.data()),
            0);
  EXPECT_EQ(in_place.results, batch.results);
  // The positions array now holds the outputs, compared with the separate-output run.
  EXPECT_EQ(std::memcmp(in_place.positions.data(), batch.out.data(), batch.out.size() * 8), 0);
}

TEST(Batch, NullErrorsAndSeedsPlayEveryShotWithoutError) {
  Batch batch = scene_batch();
  ASSERT_EQ(SimulationBatch(batch.size(), batch.shot_nums.data(), batch.positions.data(),
                            batch.shots.data(), nullptr, nullptr, -1, batch.out.data(),
                            batch.results.data()),
            0);
  // The single calls replay with error 0 and seed 0, which is how null arrays are expected to play
  // every shot.
  batch.errors.assign(batch.errors.size(), 0.0f);
  batch.seeds.assign(batch.seeds.size(), 0);
  expect_as_single_calls(batch);
}

TEST(Batch, RefusedShotsLeaveTheirStonesAndTheRestPlay) {
  const scenes::Scene scene = scenes::takeout_among_eight();
  const float nan = std::nanf("");
  struct Case {
    const char* name;
    int32_t shot_num;
    ShotVelocity shot;
    float error;
    uint32_t seed;
  };
  // The refusals cover shot_num outside 0 to 15, a non-finite velocity, a negative error, and a
  // nonzero error with seed 0.
  const Case refused[] = {
      {"shot_num 16", 16, scene.shot, 0.0f, 0},
      {"shot_num -1", -1, scene.shot, 0.0f, 0},
      {"velocity not finite", scene.state.shot_num, {nan, -2.0f, 0}, 0.0f, 0},
      {"negative error", scene.state.shot_num, scene.shot, -0.1f, 3},
      {"error from the shared generator", scene.state.shot_num, scene.shot, 0.145f, 0},
  };
  Batch batch;
  for (const Case& c : refused) {
    GameState state = scene.state;
    state.shot_num = c.shot_num;
    batch.add(state, c.shot, c.error, c.seed);
    // Checks that a refusal neither stops the later shots nor changes their outcome.
    batch.add(scene.state, scene.shot, 0.145f, 5);  // a good shot after each
  }
  ASSERT_EQ(batch.run(), 0);
  GameState alone = scene.state;
  const int result = Simulation(&alone, scene.shot, 0.145f, 5, -1);
  // Even entries are the refused cases and odd ones the good shots after them; refused[i / 2]
  // names each pair.
  for (int32_t i = 0; i < batch.size(); i += 2) {
    const char* name = refused[i / 2].name;
    EXPECT_EQ(batch.results[i], -1) << name;
    // A refused shot's output stones equal its input stones.
    EXPECT_TRUE(same_stones(&batch.positions[stones_of(i)], &batch.out[stones_of(i)])) << name;
    EXPECT_EQ(batch.results[i + 1], result) << "after " << name;
    EXPECT_TRUE(same_stones(alone.stones, &batch.out[stones_of(i + 1)])) << "after " << name;
  }
}

TEST(Batch, RefusesItsOwnArgumentsWritingNothing) {
  Batch batch = scene_batch();
  // Sentinels: any write by a refused call would change them.
  batch.out.assign(batch.positions.size(), StonePosition{-1.0f, -1.0f});
  batch.results.assign(batch.shots.size(), 99);
  struct Case {
    const char* name;
    int32_t count;
    int32_t time_limit_ms;
    bool null_shots;
  };
  const Case cases[] = {{"negative count", -1, -1, false},
                        {"time limit below -1", batch.size(), -2, false},
                        {"null shots", batch.size(), -1, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(SimulationBatch(c.count, batch.shot_nums.data(), batch.positions.data(),
                              c.null_shots ? nullptr : batch.shots.data(), nullptr, nullptr,
                              c.time_limit_ms, batch.out.data(), batch.results.data()),
              -1)
        << c.name;
  }
  // Only x is checked, which is enough to catch a stone that was written.
  for (const StonePosition& stone : batch.out) ASSERT_EQ(stone.x, -1.0f);
  for (int32_t result : batch.results) ASSERT_EQ(result, 99);
  // An empty batch, with no arrays, is no error.
  EXPECT_EQ(SimulationBatch(0, nullptr, nullptr, nullptr, nullptr, nullptr, -1, nullptr, nullptr),
            0);
}

}  // namespace
