// The trial shot, the candidate sweep and the refinement walk, against the
// fake simulator: what they ask the simulator for, in which order, and what
// they record.
#include "player/shot_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "player/house_evaluation.h"
#include "tests/support/fake_simulator.h"

namespace player {

namespace {

constexpr float h = 0.035f;

GameState StateWithStone(StonePosition stone, int32_t shot_num = 1) {
  GameState state{};
  state.shot_num = shot_num;
  state.last_end = 9;
  state.stones[0] = stone;
  return state;
}

bool SameBytes(const GameState& a, const GameState& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class ShotSearch : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  fake::Simulator& sim = fake::simulator();
};

TEST_F(ShotSearch, TrialShotPlaysOnACopyWithTheFixedArguments) {
  GameState state = StateWithStone({2.0f, 5.0f});
  state.turn_flag = 0x7F;
  state.end_scores[3] = -2;
  state.current_end = 4;
  const GameState before = state;
  const GameState after = SimulateShot(state, 1.5f, 6.5f, 1);
  EXPECT_TRUE(SameBytes(state, before));
  ASSERT_EQ(sim.simulated.size(), 1u);
  const fake::SimulationCall& call = sim.simulated[0];
  EXPECT_TRUE(SameBytes(call.state, before));
  EXPECT_EQ(call.error, 0.145f);
  EXPECT_EQ(call.seed, 0u);
  EXPECT_EQ(call.time_limit, -1);
  EXPECT_EQ(call.velocity.vx, 1.5f);  // the velocity exactly as CreateShot left it
  EXPECT_EQ(call.velocity.curl, 1);
  EXPECT_EQ(after.shot_num, 2);
  EXPECT_EQ(after.stones[1].x, 1.5f);
}

TEST_F(ShotSearch, SweepTriesNinetyEightTargetsInOrder) {
  const GameState state = StateWithStone({rules::sheet::kTee.x, rules::sheet::kTee.y});
  std::vector<ShotTarget> targets;
  const std::vector<GameState> outcomes = GenerateCandidates(state, 0, targets);
  ASSERT_EQ(targets.size(), 98u);
  ASSERT_EQ(outcomes.size(), 98u);
  ASSERT_EQ(sim.created.size(), 98u);
  float x = rules::sheet::kTee.x - 1.7f;
  EXPECT_EQ(x, 0.67499995f);
  for (size_t k = 0; k < 98; ++k) {
    if (k == 49) x = rules::sheet::kTee.x - 1.7f;
    const ShotTarget& t = targets[k];
    EXPECT_EQ(t.x, x) << k;
    EXPECT_EQ(t.y, rules::sheet::kTee.y - 2.5f) << k;
    EXPECT_EQ(t.curl, k < 49 ? 0 : 1) << k;
    // Lockstep: outcome k is the simulation of target k, from the same state.
    EXPECT_EQ(sim.created[k].x, t.x);
    EXPECT_EQ(sim.created[k].curl, t.curl);
    EXPECT_EQ(outcomes[k].stones[1].x, t.x);
    EXPECT_TRUE(SameBytes(sim.simulated[k].state, state));
    x = x + 0.07f;
  }
  EXPECT_NEAR(targets[48].x, 4.035f, 1e-4f);
}

TEST_F(ShotSearch, SweepWithoutAUsableStoneTriesNothing) {
  const float big = 4194304.0f;  // 2^22: adding the step no longer moves x
  struct Case {
    const char* what;
    GameState state;
    int32_t index;
    size_t expected;
  };
  const Case cases[] = {
      {"index -1", StateWithStone({2.0f, 5.0f}), -1, 0},
      {"index 16", StateWithStone({2.0f, 5.0f}), 16, 0},
      {"x not a number", StateWithStone({NAN, 5.0f}), 0, 0},
      {"x infinite", StateWithStone({INFINITY, 5.0f}), 0, 0},
      {"x too large to step", StateWithStone({big, 5.0f}), 0, 98},
      {"stone near the far end, negative target y", StateWithStone({2.0f, 1.0f}), 0, 98},
  };
  for (const Case& c : cases) {
    fake::reset();
    std::vector<ShotTarget> targets;
    EXPECT_EQ(GenerateCandidates(c.state, c.index, targets).size(), c.expected) << c.what;
    EXPECT_EQ(targets.size(), c.expected) << c.what;
  }
  EXPECT_EQ(sim.created.back().y, -1.5f);
}

// A landscape for the refinement: where a shot aimed at (x, y, curl) ends.
// Good shots rest on the tee (value 2.3 for the thrower), others leave play
// (value 1).

void Landscape(const std::function<bool(const ShotTarget&)>& good) {
  fake::simulator().outcome = [good](GameState& state, const ShotTarget& aimed) {
    state.stones[state.shot_num] = good(aimed)
                                       ? StonePosition{rules::sheet::kTee.x, rules::sheet::kTee.y}
                                       : StonePosition{0.0f, 0.0f};
  };
}

// A refinement call at (x0, y0) with ample time; returns the evaluated
// points in order (one per node: the curl-0 target).
struct Walk {
  BestShot best{0.0f, 0.0f, 0.0f, 1.5f};
  int32_t tree = 100;
  int32_t total = 1000;
  int32_t own_time = 1'000'000;
  GameState state = StateWithStone({0.0f, 0.0f}, 0);

  std::vector<std::pair<float, float>> Run(int32_t direction, float x0, float y0, int32_t y_sign) {
    RefineBudgets budgets{tree, total};
    RefineShot(best, {x0, y0, direction, y_sign}, {state, 0, own_time, 0}, budgets);
    tree = budgets.tree;
    total = budgets.total;
    std::vector<std::pair<float, float>> points;
    const auto& created = fake::simulator().created;
    for (size_t k = 0; k + 1 < created.size(); k += 2) {
      EXPECT_EQ(created[k].curl, 0);  // curl 0 first, then curl 1 at the same point
      EXPECT_EQ(created[k + 1].curl, 1);
      EXPECT_EQ(created[k].x, created[k + 1].x);
      points.emplace_back(created[k].x, created[k].y);
    }
    return points;
  }
};

TEST_F(ShotSearch, RefinementRecordsCurlOneWhenBothCurlsBeatTheReference) {
  Landscape([](const ShotTarget&) { return true; });
  Walk walk;
  walk.tree = 1;  // the root only: its children stop at once
  const auto points = walk.Run(-1, 2.0f, 3.0f, -1);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(walk.best.x, 2.0f);
  EXPECT_EQ(walk.best.y, 3.0f);
  EXPECT_EQ(walk.best.curl, 1.0f);
  EXPECT_EQ(walk.best.value, 1.5f);  // never written
  EXPECT_EQ(walk.tree, 0);
  EXPECT_EQ(walk.total, 999);
}

TEST_F(ShotSearch, RefinementRecordsCurlZeroWhenOnlyItBeatsTheReference) {
  Landscape([](const ShotTarget& t) { return t.curl == 0; });
  Walk walk;
  walk.tree = 1;
  walk.Run(-1, 2.0f, 3.0f, +1);
  EXPECT_EQ(walk.best.curl, 0.0f);
  EXPECT_EQ(walk.best.x, 2.0f);
}

TEST_F(ShotSearch, RefinementRayFromAPlusOneRoot) {
  Landscape([](const ShotTarget&) { return true; });
  Walk walk;
  walk.tree = 4;
  const auto points = walk.Run(+1, 2.0f, 3.0f, +1);
  ASSERT_EQ(points.size(), 4u);
  float x = 2.0f, y = 3.0f;
  for (const auto& [px, py] : points) {
    EXPECT_EQ(px, x);
    EXPECT_EQ(py, y);
    x = x + h;
    y = y + 1.0f * h;
  }
  // The record ends on the last node, though every node had the same value.
  EXPECT_EQ(walk.best.x, points.back().first);
}

TEST_F(ShotSearch, RefinementWalksLeftFirstAndTurnsRightOnTheWayBack) {
  const float x0 = 2.0f, y0 = 3.0f;
  // Points left of x0 - h are poor: the walk turns back there.
  Landscape([&](const ShotTarget& t) { return t.x > x0 - 0.05f; });
  Walk walk;
  walk.tree = 6;
  const auto points = walk.Run(-1, x0, y0, -1);
  const float l1 = x0 - h;
  const std::vector<std::pair<float, float>> expected = {
      {x0, y0},
      {l1, y0 - h},
      {l1 - h, (y0 - h) - h},  // poor: no children
      {l1 + h, (y0 - h) - h},  // the right child of the first left step
      {(l1 + h) + h, ((y0 - h) - h) - h},
      {((l1 + h) + h) + h, (((y0 - h) - h) - h) - h},
  };
  EXPECT_EQ(points, expected);
  EXPECT_EQ(walk.tree, 0);
  EXPECT_EQ(walk.total, 994);
}

TEST_F(ShotSearch, RefinementGoesDeeperOnlyAboveTheFractionStrictly) {
  // A reference whose 0.83 share is exactly 1, the value of a missed shot.
  float reference = 1.0f / 0.83f;
  while (0.83f * reference > 1.0f) reference = std::nextafter(reference, 0.0f);
  while (0.83f * reference < 1.0f) reference = std::nextafter(reference, 2.0f);
  ASSERT_EQ(0.83f * reference, 1.0f);
  Landscape([](const ShotTarget&) { return false; });

  Walk at_fraction;
  at_fraction.best.value = reference;
  EXPECT_EQ(at_fraction.Run(-1, 2.0f, 3.0f, -1).size(), 1u);

  fake::reset();
  Landscape([](const ShotTarget&) { return false; });
  Walk above_fraction;
  above_fraction.best.value = std::nextafter(reference, 0.0f);
  above_fraction.tree = 3;
  EXPECT_EQ(above_fraction.Run(-1, 2.0f, 3.0f, -1).size(), 3u);
  EXPECT_EQ(above_fraction.best.x, 0.0f);  // 1.0 never beat the reference
}

TEST_F(ShotSearch, RefinementStopsOnBudgetsBeforeSimulating) {
  Landscape([](const ShotTarget&) { return true; });
  for (auto [tree, total] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-3, 10}}) {
    fake::reset();
    Walk walk;
    walk.tree = tree;
    walk.total = total;
    EXPECT_TRUE(walk.Run(-1, 2.0f, 3.0f, 1).empty());
    EXPECT_EQ(walk.tree, tree);
    EXPECT_EQ(walk.total, total);
    EXPECT_EQ(walk.best.x, 0.0f);
    EXPECT_EQ(fake::clock().reads, 1);  // the clock is read first all the same
  }
}

TEST_F(ShotSearch, RefinementTimeAllowance) {
  Landscape([](const ShotTarget&) { return true; });
  struct Case {
    const char* what;
    int32_t current_end, last_end, shot_num, own_time, elapsed;
    bool evaluates;
  };
  const Case cases[] = {
      {"D 78, allowance 3846, elapsed 3446", 0, 9, 4, 300000, 3446, true},
      {"D 78, allowance 3846, elapsed 3447", 0, 9, 4, 300000, 3447, false},
      {"D 1, 251 ms count as 250", 9, 9, 14, 650, 251, true},
      {"D 1, 252 ms", 9, 9, 14, 650, 252, false},
      {"no time at all", 0, 9, 4, 0, 0, false},
      {"negative time", 0, 9, 4, -5000, 0, false},
      {"current end after the last: D counts as 1", 7, 2, 4, 1000, 0, true},
      {"huge distance between ends: D in 64 bits", -2147483647, 2147483647, 0, 2147483647, 0,
       false},
  };
  for (const Case& c : cases) {
    fake::reset();
    fake::clock().now = 1000 + c.elapsed;
    Walk walk;
    walk.tree = 1;
    walk.own_time = c.own_time;
    walk.state.current_end = c.current_end;
    walk.state.last_end = c.last_end;
    walk.state.shot_num = c.shot_num;
    RefineBudgets budgets{walk.tree, walk.total};
    RefineShot(walk.best, {2.0f, 3.0f, -1, 1}, {walk.state, 0, c.own_time, 1000}, budgets);
    EXPECT_EQ(fake::simulator().simulated.size(), c.evaluates ? 2u : 0u) << c.what;
  }
}

TEST_F(ShotSearch, RefinementNeverChangesTheState) {
  Landscape([](const ShotTarget&) { return true; });
  Walk walk;
  walk.state = StateWithStone({2.2f, 5.1f}, 3);
  walk.Run(-1, 2.0f, 3.0f, 1);
  EXPECT_EQ(sim.simulated.size(), 200u);
  for (const auto& call : sim.simulated) EXPECT_TRUE(SameBytes(call.state, walk.state));
}

}  // namespace

}  // namespace player
