// The shot decision against the fake simulator: the stone it plays against,
// the candidate it keeps, the walks it starts and the draws to the tee.
#include "player/decide_shot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "player/house_evaluation.h"
#include "tests/support/fake_simulator.h"

namespace player {

namespace {

TEST(NearestOpponentStone, Table) {
  struct Case {
    const char* what;
    int32_t shot_num;
    std::vector<std::pair<int, StonePosition>> stones;
    int32_t expected;
  };
  const Case cases[] = {
      {"lone opponent stone anywhere", 1, {{0, {0.5f, 30.0f}}}, 0},
      {"equal distances: lower index", 4, {{1, {3.375f, 4.88f}}, {3, {1.375f, 4.88f}}}, 1},
      {"own stone on the tee is never the target",
       2,
       {{0, {2.375f, 4.88f}}, {1, {4.0f, 9.0f}}, {2, {2.4f, 4.9f}}},
       1},
      {"x of 0 or y of 0 is out of play", 4, {{1, {0.0f, 4.88f}}, {3, {2.375f, 0.0f}}}, -1},
      {"not a number is never nearest", 2, {{1, {NAN, 4.88f}}}, -1},
      {"stones beyond shot_num are not thrown yet",
       2,
       {{1, {2.0f, 5.0f}}, {3, {2.375f, 4.88f}}},
       1},
      {"nothing thrown", 0, {}, -1},
      {"shot_num beyond the record reads sixteen stones", 1000, {{15, {2.375f, 4.88f}}}, 15},
      {"negative shot_num", -3, {{0, {2.375f, 4.88f}}}, -1},
  };
  for (const Case& c : cases) {
    GameState state{};
    state.shot_num = c.shot_num;
    for (int i = 0; i < 16; ++i) state.stones[i] = {1.0f + 0.1f * float(i), 9.0f};  // far
    for (const auto& [index, stone] : c.stones) state.stones[index] = stone;
    if (c.shot_num == 1000) {
      for (int i = 0; i < 15; ++i) state.stones[i] = {0.0f, 0.0f};
    }
    EXPECT_EQ(NearestOpponentStone(state), c.expected) << c.what;
  }
}

// Side 1 to throw; the opponent's stone 0 in the house at squared distance
// 1.25. Outcomes of the thrown stone (index 1), by value for side 1:
//   kPoor   own stone at the house edge           about 0.85
//   kGood   own stone on the tee                  about 2.35
//   kBetter own stone on the tee, opponent pushed to d 2.0   about 2.69
//   kBest   own stone on the tee, opponent pushed to d 3.8   about 3.52
enum Outcome { kPoor, kGood, kBetter, kBest };

GameState Position() {
  GameState state{};
  state.shot_num = 1;
  state.last_end = 9;
  state.stones[0] = {rules::sheet::kTee.x, rules::sheet::kTee.y + std::sqrt(1.25f)};
  return state;
}

void Play(GameState& state, Outcome outcome) {
  const float opponent_d[] = {1.25f, 1.25f, 2.0f, 3.8f};
  state.stones[0] = {rules::sheet::kTee.x, rules::sheet::kTee.y + std::sqrt(opponent_d[outcome])};
  state.stones[1] =
      outcome == kPoor ? StonePosition{rules::sheet::kTee.x, rules::sheet::kTee.y - std::sqrt(3.8f)}
                       : StonePosition{rules::sheet::kTee.x, rules::sheet::kTee.y};
}

bool IsDraw(const ShotTarget& t) {
  return t.x == rules::sheet::kTee.x && t.y == rules::sheet::kTee.y;
}

class Decision : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }

  // Sweep candidates in `good` get kGood, draws get draw0 / draw1, refined
  // points next to candidate 10 get `refined`, all else kPoor.
  void Script(const std::vector<size_t>& good, Outcome draw0, Outcome draw1,
              Outcome refined = kPoor) {
    const GameState before = Position();
    std::vector<ShotTarget> sweep;  // the sweep's targets, in order
    const float y = before.stones[0].y - 2.5f;
    for (uint8_t curl = 0; curl < 2; ++curl) {
      float x = before.stones[0].x - 1.7f;
      for (int k = 0; k < 49; ++k, x = x + 0.07f) sweep.push_back({x, y, curl});
    }
    fake::simulator().outcome = [=](GameState& state, const ShotTarget& t) {
      if (IsDraw(t)) return Play(state, t.curl == 0 ? draw0 : draw1);
      for (size_t j : good)
        if (t.x == sweep[j].x && t.y == sweep[j].y && t.curl == sweep[j].curl)
          return Play(state, kGood);
      // The first lattice ring around candidate 10.
      const bool near_10 = std::fabs(t.x - sweep[10].x) < 0.04f && t.y != sweep[10].y &&
                           std::fabs(t.y - sweep[10].y) < 0.04f;
      Play(state, near_10 ? refined : kPoor);
    };
    sweep_ = sweep;
  }

  ShotTarget Decide(int32_t own_time) {
    const int32_t time_left[2] = {0, own_time};
    return DecideShot(live_, time_left, 0);
  }

  GameState live_ = Position();
  std::vector<ShotTarget> sweep_;
};

TEST_F(Decision, KeepsTheEarliestBestCandidateAndRefinesEveryPromisingOne) {
  Script({60, 10}, kPoor, kPoor);
  const GameState before = live_;
  const ShotTarget choice = Decide(0);  // no time: every walk returns at once
  EXPECT_EQ(choice.x, sweep_[10].x);
  EXPECT_EQ(choice.y, sweep_[10].y);
  EXPECT_EQ(choice.curl, 0);
  // Two promising candidates, four walks each; each walk reads the clock once.
  EXPECT_EQ(fake::clock().reads, 8);
  // The sweep and the two draws, all from the live state, which is unchanged.
  const auto& calls = fake::simulator().simulated;
  ASSERT_EQ(calls.size(), 100u);
  for (const auto& call : calls) EXPECT_EQ(std::memcmp(&call.state, &before, sizeof before), 0);
  EXPECT_EQ(std::memcmp(&live_, &before, sizeof before), 0);
  EXPECT_TRUE(IsDraw(fake::simulator().created[98]));
  EXPECT_EQ(fake::simulator().created[98].curl, 0);
  EXPECT_EQ(fake::simulator().created[99].curl, 1);
}

TEST_F(Decision, DrawEqualToTheSweepBestDoesNotReplaceIt) {
  Script({10}, kGood, kGood);
  const ShotTarget choice = Decide(0);
  EXPECT_EQ(choice.x, sweep_[10].x);
}

TEST_F(Decision, CurlOneDrawReplacesCurlZeroOnlyWhenStrictlyBetter) {
  struct Case {
    Outcome draw0, draw1;
    bool is_draw;
    uint8_t curl;
  };
  for (const Case c : {Case{kBest, kBest, true, 0}, Case{kBetter, kBest, true, 1},
                       Case{kPoor, kBetter, true, 1}, Case{kPoor, kPoor, false, 0}}) {
    fake::reset();
    Script({10}, c.draw0, c.draw1);
    const ShotTarget choice = Decide(0);
    EXPECT_EQ(IsDraw(choice), c.is_draw);
    if (c.is_draw) {
      EXPECT_EQ(choice.curl, c.curl);
    }
  }
}

TEST_F(Decision, RefinedPointIsThrownWithTheCurlItWasValuedWith) {
  Script({10}, kPoor, kPoor, kBest);
  const ShotTarget choice = Decide(10'000'000);
  EXPECT_NE(choice.y, sweep_[10].y);
  EXPECT_NEAR(choice.x, sweep_[10].x, 0.04f);
  EXPECT_EQ(choice.curl, 1);  // both curls beat the reference there: curl 1 recorded
}

TEST_F(Decision, DrawsAreMeasuredAgainstTheSweepBestNotTheRefinedShot) {
  Script({10}, kBetter, kPoor, kBest);
  const ShotTarget choice = Decide(10'000'000);
  EXPECT_TRUE(IsDraw(choice));
  EXPECT_EQ(choice.curl, 0);
}

TEST_F(Decision, BudgetsBoundTheRefinement) {
  // Every shot lands on the tee: every walk goes as deep as its budget lets.
  fake::simulator().outcome = [](GameState& state, const ShotTarget&) { Play(state, kGood); };
  Decide(10'000'000);
  // 98 sweep shots, 1000 refined points of two shots each, two draws.
  EXPECT_EQ(fake::simulator().simulated.size(), 98u + 2000u + 2u);
  // The first walk spends its whole tree budget down the left diagonal.
  const auto& created = fake::simulator().created;
  const ShotTarget root = created[0];
  EXPECT_EQ(created[98].x, root.x);
  EXPECT_EQ(created[98 + 2 * 99].y, created[98 + 2 * 98].y - 0.035f);
  EXPECT_LT(created[98 + 2 * 99].x, created[98 + 2 * 98].x);
}

TEST_F(Decision, NoOpponentStoneGivesTheDrawToTheTee) {
  live_.stones[0] = {0.0f, 0.0f};
  Script({}, kPoor, kPoor);
  const ShotTarget choice = Decide(10'000'000);
  EXPECT_TRUE(IsDraw(choice));
  EXPECT_EQ(choice.curl, 0);
  EXPECT_EQ(fake::simulator().simulated.size(), 2u);
  EXPECT_EQ(fake::clock().reads, 0);
}

}  // namespace

}  // namespace player
