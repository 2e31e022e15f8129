// The rules of a game as tables of positions.
#include "rules/rules.h"

#include <gtest/gtest.h>

#include <cmath>

#include "rules/sheet.h"

namespace rules {
namespace {

// The tee's coordinates as plain floats, so the cases below can place stones relative to it.
constexpr float kTeeX = sheet::kTee.x, kTeeY = sheet::kTee.y;

// An end after all sixteen stones; stones not listed are out of play.
GameState After(std::initializer_list<std::pair<int, StonePosition>> stones) {
  GameState state{};
  // Sixteen marks every stone of the end as thrown.
  state.shot_num = 16;
  for (const auto& [i, s] : stones) state.stones[i] = s;
  return state;
}

// Places a stone exactly d from the tee, straight along y on the side of smaller y. For example,
// AtDistance(0.5f) is (kTeeX, kTeeY - 0.5).
StonePosition AtDistance(float d) { return {kTeeX, kTeeY - d}; }

// The team without the hammer throws the even shots and the hammer team the odd ones. With B's
// hammer, shot 0 is A's; with A's hammer, shot 4 goes to B while shot 15 stays with A.
TEST(Rules, ThrowOrderFollowsTheHammer) {
  EXPECT_EQ(ThrowerOf(0, Team::kB), Team::kA);
  EXPECT_EQ(ThrowerOf(15, Team::kB), Team::kB);
  EXPECT_EQ(ThrowerOf(15, Team::kA), Team::kA);
  EXPECT_EQ(ThrowerOf(4, Team::kA), Team::kB);
}

TEST(Rules, ScoringAnEnd) {
  // With B holding the hammer, A throws the even stones.
  struct Case {
    const char* what;
    GameState state;
    std::optional<Team> scorer;
    int points;
  };
  // A stone's index parity gives its team: 0, 2, 4 are A's and 1, 3, 5 are B's. In the two-counter
  // case, A's 0.2 and 0.6 beat B's nearest at 0.9, but A's 1.2 lies behind it, so A takes 2, not
  // 3. B's 2.2 stone and the 2.5 and 3.0 stones of the second blank go uncounted.
  const Case cases[] = {
      {"blank: nothing in play", After({}), std::nullopt, 0},
      {"blank: nothing in the house", After({{0, AtDistance(2.5f)}, {1, AtDistance(3.0f)}}),
       std::nullopt, 0},
      {"one stone", After({{0, AtDistance(0.5f)}}), Team::kA, 1},
      {"two counters, then the opponent",
       After({{0, AtDistance(0.2f)},
              {2, AtDistance(0.6f)},
              {1, AtDistance(0.9f)},
              {4, AtDistance(1.2f)}}),
       Team::kA, 2},
      {"counts only stones in the house, even with the opponent out",
       After({{1, AtDistance(0.3f)}, {3, AtDistance(1.5f)}, {5, AtDistance(2.2f)}}), Team::kB, 2},
      {"equally near nearest stones: nobody scores",
       After({{0, {kTeeX + 0.5f, kTeeY}}, {1, {kTeeX - 0.5f, kTeeY}}}), std::nullopt, 0},
      {"stone on the house edge is out",
       After({{0, {kTeeX, kTeeY + 1.976f}}, {1, AtDistance(1.974f)}}), Team::kB, 1},
  };
  // Each case is scored with B holding the hammer, matching the parity above.
  for (const Case& c : cases) {
    const EndScore score = ScoreEnd(c.state, Team::kB);
    EXPECT_EQ(score.scorer, c.scorer) << c.what;
    EXPECT_EQ(score.points, c.points) << c.what;
  }
}

// The scorer hands the hammer over, while a blank end, given as EndScore{}, leaves it with whoever
// held it.
TEST(Rules, HammerGoesToTheTeamThatDidNotScoreAndStaysAfterABlank) {
  EXPECT_EQ(HammerAfter(Team::kB, EndScore{Team::kA, 2}), Team::kB);
  EXPECT_EQ(HammerAfter(Team::kB, EndScore{Team::kB, 1}), Team::kA);
  EXPECT_EQ(HammerAfter(Team::kA, EndScore{}), Team::kA);
  EXPECT_EQ(HammerAfter(Team::kB, EndScore{}), Team::kB);
}

TEST(Rules, FreeGuardZone) {
  const StonePosition guard{2.3f, 7.0f};     // in front of the house
  const StonePosition in_house{2.3f, 5.2f};  // not a guard
  const StonePosition moved_guard{2.6f, 6.6f};
  EXPECT_TRUE(InFreeGuardZone(guard));
  EXPECT_FALSE(InFreeGuardZone(in_house));
  EXPECT_FALSE(InFreeGuardZone({1.0f, 4.5f}));  // out of the house but behind the tee line

  struct Case {
    const char* what;
    int shot;
    int guard_index;
    StonePosition before, after;
    bool breaks;
  };
  // The cases expect a break only when a stone thrown at shots 1 to 4 takes an opponent's guard
  // out of play. An opponent's stone has the opposite index parity to the shot, so shot 1 against
  // index 0 breaks and shot 2 against index 0 does not.
  const Case cases[] = {
      {"opponent guard removed by stone 1", 1, 0, guard, {0, 0}, true},
      {"opponent guard removed by stone 4", 4, 1, guard, {0, 0}, true},
      {"opponent guard removed by stone 5: anything goes", 5, 0, guard, {0, 0}, false},
      {"own guard removed", 2, 0, guard, {0, 0}, false},
      {"opponent guard moved but still in play", 3, 0, guard, moved_guard, false},
      {"opponent stone in the house removed", 1, 0, in_house, {0, 0}, false},
  };
  for (const Case& c : cases) {
    GameState before{};
    before.shot_num = c.shot;
    before.stones[c.guard_index] = c.before;
    GameState after = before;
    after.shot_num = c.shot + 1;
    after.stones[c.guard_index] = c.after;
    // The thrown stone lands in the house at its own index, so a voided shot has a stone to take
    // out.
    after.stones[c.shot] = {2.0f, 5.0f};
    EXPECT_EQ(BreaksFreeGuardZone(before, after), c.breaks) << c.what;
    if (c.breaks) {
      // A voided shot puts the guard back where it was and takes the thrown stone out, yet the
      // shot still counts.
      const GameState voided = VoidedShot(before, after);
      EXPECT_EQ(voided.stones[c.guard_index].y, c.before.y) << c.what;
      EXPECT_TRUE(sheet::IsOutOfPlay(voided.stones[c.shot])) << c.what;
      EXPECT_EQ(voided.shot_num, c.shot + 1) << c.what;
    }
  }
}

TEST(Rules, ExtraEndsAndClocks) {
  EXPECT_TRUE(NeedsExtraEnd(3, 3, 8));
  EXPECT_FALSE(NeedsExtraEnd(3, 4, 8));
  EXPECT_FALSE(NeedsExtraEnd(5, 5, 10));  // no room left: a draw
  // Without a given time the clock scales with the ends at 228,000 ms each: 10 ends give 2,280,000
  // and 4 give 912,000. A given 90.5 s becomes 90,500 ms whatever the ends.
  EXPECT_EQ(InitialClockMs(std::nullopt, 10), 2'280'000);
  EXPECT_EQ(InitialClockMs(std::nullopt, 4), 912'000);
  EXPECT_EQ(InitialClockMs(90.5, 10), 90'500);
}

}  // namespace
}  // namespace rules
