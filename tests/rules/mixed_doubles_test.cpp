// Mixed doubles' rules as a table of end situations: who decides, where the
// positioned stones go and who then holds the hammer, the power play's
// limits, the modified free guard zone, scoring with positioned stones, and
// each rule set's ends, stones and clocks.
#include "rules/mixed_doubles.h"

#include <gtest/gtest.h>

#include "rules/rule_set.h"
#include "rules/sheet.h"

namespace rules::mixed_doubles {
namespace {

constexpr float kTeeX = sheet::kTee.x, kTeeY = sheet::kTee.y;

// The team that did not score decides the next end; after a blank end, the team that did not hold
// the hammer decides.
TEST(MixedDoubles, WhoDecidesTheNextEnd) {
  struct Case {
    const char* what;
    Team hammer;  // of the end just played
    EndScore score;
    Team decides;
  };
  const Case cases[] = {
      {"the hammer scored: the other team decides", Team::kB, {Team::kB, 2}, Team::kA},
      {"a steal: the team that delivered first scored", Team::kB, {Team::kA, 1}, Team::kB},
      {"A scored with the hammer", Team::kA, {Team::kA, 3}, Team::kB},
      {"blank: the team that delivered first decides", Team::kB, {}, Team::kA},
      {"blank with A's hammer", Team::kA, {}, Team::kB},
  };
  // B decides the first end.
  EXPECT_EQ(kFirstDecider, Team::kB);
  for (const Case& c : cases) EXPECT_EQ(DeciderAfter(c.hammer, c.score), c.decides) << c.what;
}

// Choosing the house gives the decider the hammer, choosing the guard gives it to the other team,
// and in these cases a power play leaves the hammer with the decider.
TEST(MixedDoubles, PlacementsPutTheStonesAndGiveTheHammer) {
  struct Case {
    const char* what;
    Placement placement;
    Team decider;
    Team hammer;
    StonePosition guard;  // stone 0, of the team that delivers first
    StonePosition house;  // stone 1, of the team with the hammer
  };
  // The guard sits at y 8.995 and the house stone at y 4.415 on the centre line; a power play
  // shifts both 1.219 to one side (low 1.156, high 3.594) and moves the house stone to y 5.025.
  const float guard_y = 8.995f, house_y = 4.415f, power_play_y = 5.025f;
  const float low = 2.375f - 1.219f, high = 2.375f + 1.219f;
  const Case cases[] = {
      {"house: the decider delivers second",
       {Choice::kHouse, 0},
       Team::kB,
       Team::kB,
       {kTeeX, guard_y},
       {kTeeX, house_y}},
      {"guard: the other team takes the house",
       {Choice::kGuard, 0},
       Team::kB,
       Team::kA,
       {kTeeX, guard_y},
       {kTeeX, house_y}},
      {"guard, decided by A",
       {Choice::kGuard, 0},
       Team::kA,
       Team::kB,
       {kTeeX, guard_y},
       {kTeeX, house_y}},
      {"power play toward x = 0",
       {Choice::kPowerPlay, -1},
       Team::kA,
       Team::kA,
       {low, guard_y},
       {low, power_play_y}},
      {"power play toward x = 4.75",
       {Choice::kPowerPlay, 1},
       Team::kB,
       Team::kB,
       {high, guard_y},
       {high, power_play_y}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HammerOf(c.decider, c.placement.choice), c.hammer) << c.what;
    const GameState opening = OpeningPosition(c.placement);
    // Stones 0 and 1 are placed before play, so the first delivered shot is number 2.
    EXPECT_EQ(opening.shot_num, 2) << c.what;
    EXPECT_FLOAT_EQ(opening.stones[kGuardStone].x, c.guard.x) << c.what;
    EXPECT_FLOAT_EQ(opening.stones[kGuardStone].y, c.guard.y) << c.what;
    EXPECT_FLOAT_EQ(opening.stones[kHouseStone].x, c.house.x) << c.what;
    EXPECT_FLOAT_EQ(opening.stones[kHouseStone].y, c.house.y) << c.what;
    // Every stone from the first delivered one onward starts out of play.
    for (int i = kFirstDeliveredStone; i < kStonesPerEnd; ++i)
      EXPECT_TRUE(sheet::IsOutOfPlay(opening.stones[i])) << c.what << ": stone " << i;
    // The house stone sits in the house and counts for the hammer's team;
    // the guard lies in front of the house.
    EXPECT_TRUE(sheet::InHouse(opening.stones[kHouseStone])) << c.what;
    EXPECT_FALSE(sheet::InHouse(opening.stones[kGuardStone])) << c.what;
    // Stone 1 belongs to the hammer's team and stone 0 to the other team.
    EXPECT_EQ(ThrowerOf(kHouseStone, c.hammer), c.hammer) << c.what;
    EXPECT_EQ(ThrowerOf(kGuardStone, c.hammer), Other(c.hammer)) << c.what;
  }
}

TEST(MixedDoubles, PowerPlaysOncePerTeamNeverInAnExtraEnd) {
  struct Case {
    const char* what;
    int left;
    int end;
    int ends;
    int usable;
  };
  // Ends count from 0, so end 7 of 8 is the last regular end and end 8 is the first extra end; a
  // team with no power play left, or playing an extra end, has none usable.
  const Case cases[] = {
      {"first end", 1, 0, 8, 1},
      {"last end", 1, 7, 8, 1},
      {"used already", 0, 3, 8, 0},
      {"extra end", 1, 8, 8, 0},
      {"extra end of a short game", 1, 4, 4, 0},
      {"last end of a short game", 1, 3, 4, 1},
  };
  EXPECT_EQ(kPowerPlaysPerGame, 1);
  for (const Case& c : cases) {
    EXPECT_EQ(UsablePowerPlays(c.left, c.end, c.ends), c.usable) << c.what;
    EXPECT_EQ(PowerPlayAllowed(c.left, c.end, c.ends), c.usable > 0) << c.what;
  }
}

TEST(MixedDoubles, ModifiedFreeGuardZone) {
  const StonePosition house_stone{kTeeX, 4.415f};
  const StonePosition guard{kTeeX, 8.995f};
  const StonePosition behind_tee{kTeeX + 0.5f, 4.0f};
  struct Case {
    const char* what;
    int shot;
    int stone;  // the stone the shot moves
    StonePosition before, after;
    bool breaks;
  };
  // A removed stone is placed at (0, 0). Before shot 5 each listed removal breaks the zone; from
  // shot 5 on, or when the moved stone stays in play, or when the delivered stone leaves play by
  // itself, it does not.
  const Case cases[] = {
      {"stone 2 removes the other team's positioned stone in the house",
       2,
       1,
       house_stone,
       {0, 0},
       true},
      {"stone 2 removes its own team's positioned guard", 2, 0, guard, {0, 0}, true},
      {"stone 3 removes a stone behind the tee line", 3, 2, behind_tee, {0, 0}, true},
      {"stone 4 removes an own stone", 4, 2, guard, {0, 0}, true},
      {"stone 5 removes a guard: anything goes", 5, 0, guard, {0, 0}, false},
      {"stone 3 moves a guard that stays in play", 3, 0, guard, {2.6f, 7.5f}, false},
      {"the delivered stone leaves play by itself", 2, 2, {0, 0}, {0, 0}, false},
  };
  for (const Case& c : cases) {
    GameState before = OpeningPosition({Choice::kHouse, 0});
    before.shot_num = c.shot;
    before.stones[c.stone] = c.before;
    GameState after = before;
    after.shot_num = c.shot + 1;
    after.stones[c.stone] = c.after;
    // When the shot moves another stone, the delivered stone comes to rest in play at (2.0, 5.0),
    // so only the moved stone's fate is judged.
    if (c.stone != c.shot) after.stones[c.shot] = {2.0f, 5.0f};
    EXPECT_EQ(BreaksFreeGuardZone(before, after), c.breaks) << c.what;
    // The rule-set dispatcher must give the same answer as the mixed doubles function.
    EXPECT_EQ(rules::BreaksFreeGuardZone(RuleSet::kMixedDoubles, before, after), c.breaks)
        << c.what;
  }
  // The standard game's rule is another: stone 2 may remove its own guard.
  GameState before = OpeningPosition({Choice::kHouse, 0});
  GameState after = before;
  after.stones[kGuardStone] = {0, 0};
  EXPECT_TRUE(rules::BreaksFreeGuardZone(RuleSet::kMixedDoubles, before, after));
  EXPECT_FALSE(rules::BreaksFreeGuardZone(RuleSet::kStandard, before, after));
}

TEST(MixedDoubles, ScoringCountsThePositionedStones) {
  // B holds the hammer: stone 1 is B's, stone 0 and the even stones A's.
  struct Case {
    const char* what;
    std::initializer_list<std::pair<int, StonePosition>> stones;
    std::optional<Team> scorer;
    int points;
  };
  // B holds the hammer throughout these cases: the guard on the tee outcounts the house stone
  // behind it, six B stones with no A stone in the house score six, and a lone guard outside the
  // house leaves the end blank.
  const Case cases[] = {
      {"the house stone alone scores", {{1, {kTeeX, 4.415f}}}, Team::kB, 1},
      {"the guard pushed onto the tee outcounts it",
       {{0, {kTeeX, kTeeY}}, {1, {kTeeX, 4.415f}}},
       Team::kA,
       1},
      {"six of one team: every stone counts",
       {{1, {kTeeX, kTeeY}},
        {3, {kTeeX + 0.3f, kTeeY}},
        {5, {kTeeX - 0.3f, kTeeY}},
        {7, {kTeeX, kTeeY + 0.3f}},
        {9, {kTeeX, kTeeY - 0.6f}},
        {11, {kTeeX + 0.6f, kTeeY}}},
       Team::kB,
       6},
      {"blank: nothing in the house", {{0, {kTeeX, 8.995f}}}, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    GameState state{};
    // Stones not listed keep their default GameState positions.
    for (const auto& [i, s] : c.stones) state.stones[i] = s;
    const EndScore score = ScoreEnd(state, Team::kB);
    EXPECT_EQ(score.scorer, c.scorer) << c.what;
    EXPECT_EQ(score.points, c.points) << c.what;
  }
}

TEST(RuleSets, EndsStonesAndClocks) {
  struct Case {
    RuleSet rules;
    const char* name;
    int ends, first, last;
    int64_t clock_eight_ends, clock_four_ends, extra_end_from_100s;
  };
  // The standard game allows 228 s an end, 1,824,000 ms for eight ends and 912,000 for four; mixed
  // doubles delivers stones 2 to 11 only, because the first two are placed.
  const Case cases[] = {
      {RuleSet::kStandard, "standard", 10, 0, 15, 1'824'000, 912'000, 370'000},
      // 22 minutes for eight ends, 165 s an end otherwise; an extra end sets
      // the clocks to 3 min 30 s, whatever is left.
      {RuleSet::kMixedDoubles, "mixed-doubles", 8, 2, 11, 1'320'000, 660'000, 210'000},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(RuleSetName(c.rules), c.name);
    EXPECT_EQ(RuleSetsByName().at(c.name), c.rules);
    EXPECT_EQ(DefaultEnds(c.rules), c.ends) << c.name;
    EXPECT_EQ(FirstDeliveredStone(c.rules), c.first) << c.name;
    EXPECT_EQ(LastDeliveredStone(c.rules), c.last) << c.name;
    EXPECT_EQ(InitialClockMs(c.rules, std::nullopt, 8), c.clock_eight_ends) << c.name;
    EXPECT_EQ(InitialClockMs(c.rules, std::nullopt, 4), c.clock_four_ends) << c.name;
    EXPECT_EQ(InitialClockMs(c.rules, 90.5, 8), 90'500) << c.name;  // --time as given
    // With 100 s left, an extra end gives 370 s in the standard game and a fixed 210 s in mixed
    // doubles.
    EXPECT_EQ(ClockForExtraEndMs(c.rules, 100'000), c.extra_end_from_100s) << c.name;
  }
  // Exactly these two rule sets are known by name.
  EXPECT_EQ(RuleSetsByName().size(), 2u);
}

}  // namespace
}  // namespace rules::mixed_doubles
