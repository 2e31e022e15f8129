// The greedy baseline's shot choice on fixed positions, with the real
// library, and the time it takes per shot.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "rules/rules.h"
#include "rules/sheet.h"
#include "tactics/greedy_shot.h"

namespace tactics {
namespace {

// A position of an end: `shot` stones thrown, those not listed out of play.
GameState Position(int shot, std::initializer_list<std::pair<int, StonePosition>> stones) {
  GameState state{};
  state.shot_num = shot;
  for (const auto& [i, s] : stones) state.stones[i] = s;
  return state;
}

double TeeDistance(StonePosition s) { return std::sqrt(rules::sheet::SquaredTeeDistance(s)); }

TEST(GreedyShot, DrawsToTheTeeOfAnEmptyHouse) {
  for (const int shot : {0, 1, 8, 15}) {
    const GameState empty = Position(shot, {});
    const GreedyChoice c = ChooseGreedyShot(empty);
    EXPECT_EQ(c.score, 1) << shot;
    EXPECT_LT(TeeDistance(c.after.stones[shot]), 0.01) << shot;
    EXPECT_EQ(c.after.shot_num, shot + 1);
    EXPECT_GT(c.tried, 200) << shot;  // both curls of the whole grid
  }
}

TEST(GreedyShot, RemovesALoneOpponentStoneOnTheButton) {
  // The stone on the tee cannot be outdrawn: only moving it scores. Seen by
  // the team without the hammer (shot 2) and by the hammer (shots 5 and 15).
  for (const int shot : {2, 5, 15}) {
    const int opponent = shot - 1;
    const GameState before = Position(shot, {{opponent, rules::sheet::kTee}});
    const GreedyChoice c = ChooseGreedyShot(before);
    EXPECT_EQ(c.score, 1) << shot;
    EXPECT_TRUE(rules::sheet::IsOutOfPlay(c.after.stones[opponent]))
        << shot << ": the opponent's stone at " << c.after.stones[opponent].x << ", "
        << c.after.stones[opponent].y;
    EXPECT_TRUE(rules::sheet::InHouse(c.after.stones[shot])) << shot;
  }
}

TEST(GreedyShot, NeverPlaysAShotThatTheFreeGuardZoneVoids) {
  // Shot 4, the last one under the rule. The opponent's stone 1 sits on the
  // tee, ours (2) just beside it; the opponent's guard 3 lies in the zone
  // and our guard 0 behind it. The shots that move stone 1 off the tee and
  // leave ours nearest also remove the guard: the rule voids them, so the
  // best the greedy player keeps gives up the end's point.
  const GameState before = Position(4, {{0, {2.48918295f, 7.97642088f}},
                                        {1, {2.375f, 4.88000011f}},
                                        {2, {2.30295205f, 4.90422583f}},
                                        {3, {2.25357342f, 7.33311605f}}});
  ASSERT_TRUE(rules::InFreeGuardZone(before.stones[3]));
  const GreedyChoice chosen = ChooseGreedyShot(before);
  EXPECT_FALSE(rules::BreaksFreeGuardZone(before, chosen.after));
  EXPECT_EQ(chosen.score, -1);

  // Among the candidates, voiding shots that would have ranked higher.
  int voiding = 0, preferred = 0;
  for (const ShotTarget& target : GreedyTargets(before)) {
    GreedyChoice c;
    ASSERT_TRUE(PlayTarget(before, target, c));
    if (!rules::BreaksFreeGuardZone(before, c.after)) {
      EXPECT_FALSE(Prefer(c, chosen)) << target.x << " " << target.y;  // the choice is the best
      continue;
    }
    ++voiding;
    preferred += Prefer(c, chosen);
  }
  EXPECT_GT(preferred, 0) << voiding << " voiding candidates, none better than the choice";

  // Once the rule no longer applies (shot 6: the same stones and thrower,
  // stones 4 and 5 out of play), such a shot is played.
  GameState later = before;
  later.shot_num = 6;
  const GreedyChoice free = ChooseGreedyShot(later);
  EXPECT_EQ(free.score, 1);
  EXPECT_TRUE(rules::sheet::IsOutOfPlay(free.after.stones[3]));
}

TEST(GreedyShot, PrefersTheBetterScoreThenItsOwnNearerStone) {
  GreedyChoice a, b;
  a.score = 1;
  a.own_distance = 0.5f;
  b.score = 0;
  b.own_distance = 0.01f;
  EXPECT_TRUE(Prefer(a, b));
  EXPECT_FALSE(Prefer(b, a));
  b.score = 1;
  EXPECT_TRUE(Prefer(b, a));
  EXPECT_FALSE(Prefer(a, a));
  a.own_distance = INFINITY;  // no stone of its own in play
  a.score = -2;
  b.score = -1;
  EXPECT_TRUE(Prefer(b, a));
}

double ThreadCpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

TEST(GreedyShot, TimePerShot) {
  // Step 1. Whole ends of the greedy player against itself, with the
  // referee's execution error and void rule; the processor time of each
  // decision (not wall time, which other processes on the machine inflate).
  std::vector<double> ms;
  for (uint32_t end = 0; end < 40; ++end) {
    GameState state{};
    for (int shot = 0; shot < rules::kStonesPerEnd; ++shot) {
      const double start = ThreadCpuMilliseconds();
      const GreedyChoice c = ChooseGreedyShot(state);
      ms.push_back(ThreadCpuMilliseconds() - start);
      const GameState before = state;
      ASSERT_GE(
          Simulation(&state, c.velocity, 0.145f, 7919u * end + static_cast<uint32_t>(shot) + 1, -1),
          0);
      if (rules::BreaksFreeGuardZone(before, state)) state = rules::VoidedShot(before, state);
    }
  }
  // Step 2. The median, the 99th percentile and the worst.
  std::sort(ms.begin(), ms.end());
  const double median = ms[ms.size() / 2];
  const double p99 = ms[ms.size() * 99 / 100];
  std::printf(
      "greedy: %zu shots, processor time per shot: median %.3f ms, 99%% %.3f ms, worst %.3f ms\n",
      ms.size(), median, p99, ms.back());
  RecordProperty("median_ms", std::to_string(median));
  RecordProperty("worst_ms", std::to_string(ms.back()));
  // The bound is for the optimised build; a debug or sanitizer build is
  // many times slower and only plays the ends.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(median, 5.0);
  EXPECT_LT(p99, 5.0);
#endif
}

}  // namespace
}  // namespace tactics
