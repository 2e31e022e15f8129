// The house evaluation on the positions that pin its rules down.
#include "player/house_evaluation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace player {

namespace {

// Stones go into consecutive slots in throw order and shot_num ends as their count, so every later
// slot stays zeroed and counts as not yet thrown.
GameState Stones(std::initializer_list<StonePosition> stones) {
  GameState state{};
  for (const StonePosition& s : stones) state.stones[state.shot_num++] = s;
  return state;
}

// A stone straight above the tee at squared distance d.
StonePosition AtSquaredDistance(float d) {
  // Offsetting only y by sqrt(d) gives a squared tee distance of d, up to rounding.
  return {rules::sheet::kTee.x, rules::sheet::kTee.y + std::sqrt(d)};
}

TEST(HouseEvaluation, Table) {
  struct Case {
    const char* what;
    GameState state;
    int32_t side;
    int32_t scoring;
    float value;
  };
  // Slot 0 is side 0's stone, as the first rows show. In the tie rows both stones sit 1 from the
  // tee at x 2.375, so each has squared distance 1. The earlier-thrown slot 0 wins, giving side 0
  // a count of 1 and side 1 a count of -1.
  const Case cases[] = {
      {"empty house", Stones({}), 0, 0, 1.0f},
      {"own stone on the tee", Stones({{rules::sheet::kTee.x, rules::sheet::kTee.y}}), 0, 1, 2.3f},
      {"opponent stone on the tee", Stones({{rules::sheet::kTee.x, rules::sheet::kTee.y}}), 1, -1,
       2.0f / 1.3f},
      {"opponent stone at d 3.8", Stones({{2.375f, 4.88f + std::sqrt(3.8f)}}), 1, -1,
       (0.6f * 3.8f + 1.0f + 1.0f) / 1.3f},
      {"tie at d 1: earlier stone wins, side 0", Stones({{3.375f, 4.88f}, {1.375f, 4.88f}}), 0, 1,
       2.9f / 1.9f},
      {"tie at d 1: earlier stone wins, side 1", Stones({{3.375f, 4.88f}, {1.375f, 4.88f}}), 1, -1,
       2.9f / 1.9f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScoringCount(c.state, c.side), c.scoring) << c.what;
    // The tolerance absorbs rounding in expected quotients such as 2.9f / 1.9f.
    EXPECT_NEAR(PositionValue(c.state, c.side), c.value, 2e-6f) << c.what;
  }
}

TEST(HouseEvaluation, ScoringFollowsThrowOrderNotSortedDistance) {
  // Squared distances 3.0, 3.5, 1.0, 2.0: stone 0 counted before stone 3
  // was thrown, so side 0 has a run of 2.
  const GameState state = Stones({AtSquaredDistance(3.0f), AtSquaredDistance(3.5f),
                                  AtSquaredDistance(1.0f), AtSquaredDistance(2.0f)});
  EXPECT_EQ(ScoringCount(state, 0), 2);
  EXPECT_EQ(ScoringCount(state, 1), -2);
}

TEST(HouseEvaluation, HouseEdgeIsStrict) {
  // A stone whose squared distance, computed in single precision, is the
  // limit exactly is out of the house; one a hair nearer is in.
  const StonePosition on_limit{2.37699986f, 6.85499907f};
  ASSERT_EQ(rules::sheet::SquaredTeeDistance(on_limit), rules::sheet::kInHouseLimit);
  // One ulp toward zero lowers y toward the tee's y of 4.88, so the distance shrinks.
  const StonePosition inside{on_limit.x, std::nextafter(on_limit.y, 0.0f)};
  ASSERT_LT(rules::sheet::SquaredTeeDistance(inside), rules::sheet::kInHouseLimit);
  float mean[2];
  int32_t count[2];
  // The flag doubles as the expected count: 0 on the limit, 1 just inside.
  for (const auto& [stone, in] : {std::pair{on_limit, 0}, std::pair{inside, 1}}) {
    const GameState state = Stones({stone});
    HouseSpread(state, mean, count);
    EXPECT_EQ(count[0], in);
    EXPECT_EQ(ScoringCount(state, 0), in);
  }
}

TEST(HouseEvaluation, IgnoresStonesNotYetThrownAndNotANumber) {
  GameState state = Stones({{NAN, 4.88f}, {2.0f, 5.0f}});
  // Slot 5 lies on the tee but beyond shot_num 2, so it must not count. Slot 0's NaN x must not
  // count either, which leaves side 1's stone in slot 1 as the only scorer.
  state.stones[5] = {rules::sheet::kTee.x, rules::sheet::kTee.y};  // above shot_num
  EXPECT_EQ(ScoringCount(state, 1), 1);
  float mean[2];
  int32_t count[2];
  HouseSpread(state, mean, count);
  EXPECT_EQ(count[0], 0);
  EXPECT_EQ(count[1], 1);
  // A side with no counted stone reports a mean of 0.
  EXPECT_EQ(mean[0], 0.0f);
}

TEST(HouseEvaluation, ShotNumOutsideTheRecordReadsAtMostSixteenStones) {
  GameState state{};
  for (auto& s : state.stones) s = {rules::sheet::kTee.x, rules::sheet::kTee.y};
  // A zero or negative shot_num reads no slot, so a full tee still gives the empty-house result:
  // count 0, value 1.
  for (int32_t shot_num : {-5, 0}) {
    state.shot_num = shot_num;
    EXPECT_EQ(ScoringCount(state, 0), 0);
    EXPECT_EQ(PositionValue(state, 0), 1.0f);
  }
  // A shot_num past the record is held to the 16 slots that exist.
  state.shot_num = 1000;
  float mean[2];
  int32_t count[2];
  HouseSpread(state, mean, count);
  EXPECT_EQ(count[0] + count[1], 16);
  EXPECT_GT(PositionValue(state, 0), 0.0f);
}

}  // namespace

}  // namespace player
