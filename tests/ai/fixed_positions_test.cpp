// curling-ai's choice on fixed positions, with the real library: each case
// is a position, the side to throw, and what the shot must achieve when it is
// played as aimed and how often under the execution error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/execution.h"
#include "ai/shot_search.h"
#include "rules/rules.h"
#include "rules/sheet.h"
#include "tactics/greedy_shot.h"

namespace ai {
namespace {

constexpr double kNoise = 0.145;
constexpr long kBudget = 150'000;
constexpr int kTrials = 200;

GameState Position(int shot_num, const std::vector<std::pair<int, StonePosition>>& stones,
                   int current_end = 9) {
  GameState state{};
  state.shot_num = shot_num;
  state.current_end = current_end;
  state.last_end = 9;
  state.turn_flag = static_cast<uint8_t>(shot_num % 2);
  for (const auto& [index, at] : stones) state.stones[index] = at;
  return state;
}

SearchResult Search(const GameState& state, int lead, uint64_t seed = 1, int threads = 1) {
  SearchSettings settings;
  settings.work_budget = kBudget;
  settings.seed = seed;
  settings.threads = threads;
  return SearchShot(state, lead, settings);
}

struct Case {
  std::string name;
  GameState state;
  int lead;
  // What the chosen shot, played as aimed, leaves (before the free guard
  // zone rule); and the least share of plays under the error that leave it.
  bool (*achieved)(const GameState& before, const GameState& after);
  double least_share;
};

bool ThrowerLiesShot(const GameState& before, const GameState& after) {
  return PointsFor(after, before.shot_num % 2) > 0;
}

bool NotVoid(const GameState& before, const GameState& after) {
  return !rules::BreaksFreeGuardZone(before, after);
}

// The shot played by the library alone, before the free guard zone rule.
GameState Played(const GameState& before, ShotVelocity velocity) {
  GameState after = before;
  EXPECT_GE(Simulation(&after, velocity, 0.0f, 0, -1), 0);
  return after;
}

TEST(FixedPositions, ChoicesAchieveTheirAim) {
  const StonePosition button = rules::sheet::kTee;
  const Case cases[] = {
      // The other side's lone stone on the button, with the hammer, three
      // stones each to come in the fourth end: it is hit, and the thrower
      // stays in the house (a hit and stay), lying shot. Drawing around it
      // leaves the other side shot, and a stone that lies shot can always
      // be hit: the end is the hammer's while it keeps the house clean. (Without
      // the hammer late in an end it freezes to the stone instead, which the
      // hammer cannot remove without moving its own.)
      {"lone stone on the button, with the hammer", Position(13, {{12, button}}, 3), 0,
       ThrowerLiesShot, 0.6},
      // Early in an end without the hammer: it does not leave the stone
      // there either.
      {"lone stone on the button, early", Position(5, {{4, button}}, 3), 0, ThrowerLiesShot, 0.6},
      // The hammer's last stone, one stone of the other side in the house
      // (a foot off the button, open): the hammer scores.
      {"hammer's last stone against one in the house",
       Position(15, {{14,
                      {static_cast<float>(rules::sheet::kTeeX + 0.3),
                       static_cast<float>(rules::sheet::kTeeY + 0.4)}}}),
       0, ThrowerLiesShot, 0.8},
      // The second stone of an end with a centre guard of the other side in
      // the free guard zone: whatever is chosen, it does not remove the guard.
      {"free guard zone",
       Position(2, {{1,
                     {static_cast<float>(rules::sheet::kTeeX),
                      static_cast<float>(rules::sheet::kTeeY + 3.0)}}}),
       0, NotVoid, 0.9},
  };
  for (const Case& c : cases) {
    const SearchResult result = Search(c.state, c.lead);
    EXPECT_TRUE(c.achieved(c.state, Played(c.state, result.velocity)))
        << c.name << ": kind " << static_cast<int>(result.chosen.kind);
    Random random(99);
    int achieved = 0;
    for (int t = 0; t < kTrials; ++t) {
      const GameState noisy = Played(c.state, NoisyVelocity(result.chosen.target, kNoise, random));
      achieved += c.achieved(c.state, noisy) ? 1 : 0;
    }
    EXPECT_GE(achieved, c.least_share * kTrials)
        << c.name << ": kind " << static_cast<int>(result.chosen.kind);
    std::cout << c.name << ": kind " << static_cast<int>(result.chosen.kind) << " target "
              << result.chosen.target.x << "," << result.chosen.target.y << " curl "
              << int(result.chosen.target.curl) << " value " << result.value << " achieved "
              << achieved << "/" << kTrials << "\n";
  }
}

// On a sheet without error every shot plays as aimed and the search plays
// the end out with the greedy choice for both sides, the greedy choice among
// its candidates: its shot, followed by greedy shots, ends the end at least
// as well for the thrower as the greedy choice followed by greedy shots.
int PointsAfterGreedyPlayOut(GameState state, ShotVelocity first) {
  const int side = state.shot_num % 2;
  EXPECT_TRUE(PlayExactly(state, first));
  for (int shot = state.shot_num; shot < 16; ++shot)
    EXPECT_TRUE(PlayExactly(state, tactics::ChooseGreedyShot(state).velocity));
  return PointsFor(state, side);
}

TEST(FixedPositions, WithoutErrorTheSearchEndsNoWorseThanTheGreedyChoice) {
  const auto at = [](double dx, double dy) {
    return StonePosition{static_cast<float>(rules::sheet::kTeeX + dx),
                         static_cast<float>(rules::sheet::kTeeY + dy)};
  };
  const GameState positions[] = {
      // The hammer's last stone, the other side two in the house.
      Position(15, {{12, at(0.3, 0.4)}, {14, at(-0.5, -0.2)}, {13, at(0.0, 3.0)}}),
      // The last stone without the hammer: its own on the button, behind a
      // centre guard of the hammer's, which has a stone in the house too.
      Position(14, {{12, at(0.0, 0.0)}, {13, at(0.1, 2.5)}, {11, at(1.2, 0.3)}}),
      // Three to come: a crowded house.
      Position(13,
               {{8, at(0.2, 0.1)}, {9, at(-0.3, 0.6)}, {10, at(0.6, -0.5)}, {12, at(-0.1, 2.2)}}),
  };
  for (const GameState& state : positions) {
    SearchSettings settings;
    settings.sigma = 0.0;
    settings.value.sigma = 0.0;
    settings.value.win_probability = false;
    settings.work_budget = kBudget;
    const SearchResult result = SearchShot(state, 0, settings);
    const tactics::GreedyChoice greedy = tactics::ChooseGreedyShot(state);
    const int searched = PointsAfterGreedyPlayOut(state, result.velocity);
    const int greedy_points = PointsAfterGreedyPlayOut(state, greedy.velocity);
    EXPECT_GE(searched, greedy_points) << "shot " << state.shot_num;
    // The search's value is the points of that very play-out.
    EXPECT_EQ(result.value, searched) << "shot " << state.shot_num;
  }
}

}  // namespace
}  // namespace ai

namespace ai {
namespace {

// With the error and without it (where the rollouts, cut short by this
// budget, play greedy choices): one shot for one seed, and the work within
// the budget.
TEST(Search, SameShotFromTheSameSeedWithAnyThreads) {
  GameState state{};
  state.shot_num = 9;
  state.current_end = 4;
  state.last_end = 9;
  state.turn_flag = 1;
  state.stones[0] = {2.5f, 5.2f};
  state.stones[3] = {2.1f, 7.6f};
  state.stones[8] = {2.3f, 4.4f};
  for (const double sigma : {0.145, 0.0}) {
    SearchSettings settings;
    settings.sigma = settings.value.sigma = sigma;
    settings.work_budget = 60'000;
    settings.seed = 17;
    const SearchResult one = SearchShot(state, -1, settings);
    settings.threads = 3;
    const SearchResult three = SearchShot(state, -1, settings);
    EXPECT_EQ(one.velocity.vx, three.velocity.vx) << sigma;
    EXPECT_EQ(one.velocity.vy, three.velocity.vy) << sigma;
    EXPECT_EQ(one.velocity.curl, three.velocity.curl) << sigma;
    EXPECT_EQ(one.value, three.value) << sigma;
    EXPECT_EQ(one.work, three.work) << sigma;
    EXPECT_LE(one.work, settings.work_budget) << sigma;
    EXPECT_GT(one.work, settings.work_budget / 2) << sigma;
  }
}

}  // namespace
}  // namespace ai
