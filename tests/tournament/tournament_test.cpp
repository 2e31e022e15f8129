// The parts of a tournament that need no game: naming the players and the
// schedule with its seeds.
#include <gtest/gtest.h>

#include <set>

#include "referee/tournament/entrants.h"
#include "referee/tournament/schedule.h"

namespace referee::tournament {
namespace {

TEST(Entrants, NamesGivenOrTakenFromTheProgramAndMadeUnique) {
  std::string error;
  const std::vector<Entrant> entrants = NameEntrants(
      {"/bin/true", "mine=/bin/true --level=3", "/bin/true -x", "ls", "x.y-z_1=/bin/ls"}, error);
  ASSERT_TRUE(error.empty()) << error;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"true", "/bin/true"},
      {"mine", "/bin/true --level=3"},
      {"true-2", "/bin/true -x"},
      {"ls", "ls"},
      {"x.y-z_1", "/bin/ls"}};
  ASSERT_EQ(entrants.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entrants[i].name, expected[i].first);
    EXPECT_EQ(entrants[i].command, expected[i].second);
  }
  // A command with '=' but no name before it is a command.
  EXPECT_EQ(NameEntrants({"/bin/true a=b"}, error).at(0).name, "true");

  const std::pair<const char*, const char*> failures[] = {
      {"/no/such/program", "/no/such/program: no such program"},
      {"p=/tmp", "/tmp: is a directory"},
      {"'open quote", "cannot read command line"},
      {"name=", "cannot read command line ''"},
  };
  for (const auto& [spec, message] : failures) {
    error.clear();
    EXPECT_TRUE(NameEntrants({"/bin/true", spec}, error).empty()) << spec;
    EXPECT_NE(error.find(message), std::string::npos) << spec << ": " << error;
  }
}

TEST(Schedule, RoundRobinAndGauntletInPairsWithSeatsSwapped) {
  struct Case {
    int entrants;
    bool gauntlet;
    int games;
    size_t pairings;
    int pairs;
  };
  const Case cases[] = {{2, false, 100, 1, 50}, {4, false, 7, 6, 4}, {4, true, 1, 3, 1}};
  for (const Case& c : cases) {
    const Schedule schedule = MakeSchedule(c.entrants, c.gauntlet, c.games);
    EXPECT_EQ(schedule.pairings.size(), c.pairings);
    EXPECT_EQ(schedule.pairs_per_pairing, c.pairs);
    const std::vector<GameKey> games = schedule.Games();
    ASSERT_EQ(static_cast<int>(games.size()), schedule.TotalGames());
    std::set<GameKey> unique(games.begin(), games.end());
    EXPECT_EQ(unique.size(), games.size());
    for (size_t g = 0; g < games.size(); g += 2) {
      // Both legs of a pair next to each other, pairs in schedule order.
      EXPECT_EQ(games[g].leg, 0);
      EXPECT_EQ(games[g + 1].leg, 1);
      EXPECT_EQ(games[g].pair, games[g + 1].pair);
      EXPECT_EQ(schedule.PairIndex(games[g]), static_cast<int>(g / 2));
    }
    if (c.gauntlet) {
      for (const Pairing& p : schedule.pairings) EXPECT_EQ(p.first, 0);
    }
  }
}

TEST(Schedule, GameSeedsAreFixedDistinctAndExactInJson) {
  std::set<uint64_t> seeds;
  for (uint64_t tournament : {0ULL, 1ULL, ~0ULL})
    for (int pairing = 0; pairing < 10; ++pairing)
      for (int pair = 0; pair < 100; ++pair) {
        const uint64_t seed = GameSeed(tournament, pairing, pair);
        EXPECT_LT(seed, uint64_t{1} << 53);
        EXPECT_EQ(seed, GameSeed(tournament, pairing, pair));
        seeds.insert(seed);
      }
  EXPECT_EQ(seeds.size(), 3u * 10 * 100);
}

}  // namespace
}  // namespace referee::tournament
