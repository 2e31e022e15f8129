// The parts of a tournament that need no game: naming the players, the
// schedule with its seeds and shards, option texts, and what a results
// file's header says.
#include <gtest/gtest.h>

#include <set>

#include "tournament/entrants.h"
#include "tournament/options.h"
#include "tournament/results.h"
#include "tournament/schedule.h"
#include "tournament/sequential_test.h"
#include "tournament/standings.h"

namespace tournament {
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
  // A suffix never makes a name that another player holds.
  std::vector<std::string> names;
  for (const Entrant& e : NameEntrants({"/bin/true", "/bin/true", "true-2=/bin/ls"}, error))
    names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"true", "true-3", "true-2"}));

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
      // Leg 0 seats the pairing's first player as A, leg 1 as B; people
      // count the games from 1 in this order.
      const Pairing& p = schedule.pairings[games[g].pairing];
      EXPECT_EQ(schedule.Seats(games[g]), (std::array<int, 2>{p.first, p.second}));
      EXPECT_EQ(schedule.Seats(games[g + 1]), (std::array<int, 2>{p.second, p.first}));
      EXPECT_EQ(schedule.GameNumber(games[g]), static_cast<int>(g) + 1);
      EXPECT_EQ(schedule.GameNumber(games[g + 1]), static_cast<int>(g) + 2);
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

TEST(Schedule, GameSecretsAreFixedByTheRunSeedAndTheirPairAndDistinct) {
  // Pinned, as SipHash-2-4 in Python computes them (tools/shot_seeds.py):
  // a kept record's secret is checked against its pair's.
  struct Case {
    uint64_t run_seed;
    int pairing, pair;
    const char* secret;
  };
  for (const Case& c : {Case{1, 0, 0, "a1ecb8507a981166615aae651a3259f8"},
                        Case{7, 2, 5, "a1a4b87534b3caa07eacf163317f5d14"},
                        Case{~uint64_t{0}, 3, 9, "d09dce846bcc2e7a543cdcd2d74dae1f"}})
    EXPECT_EQ(seeds::Hex(GameSecret(c.run_seed, c.pairing, c.pair)), c.secret) << c.secret;
  std::set<std::string> secrets;
  for (uint64_t run : {0ULL, 1ULL, 2ULL, ~0ULL})
    for (int pairing = 0; pairing < 10; ++pairing)
      for (int pair = 0; pair < 100; ++pair)
        secrets.insert(seeds::Hex(GameSecret(run, pairing, pair)));
  EXPECT_EQ(secrets.size(), 4u * 10 * 100);
}

TEST(Schedule, ShardsPartitionTheScheduleByPairIndexWithBothLegsTogether) {
  const Schedule schedules[] = {MakeSchedule(2, false, 24), MakeSchedule(4, false, 7),
                                MakeSchedule(5, true, 3)};
  for (const Schedule& schedule : schedules) {
    const std::vector<GameKey> all = schedule.Games();
    for (int count : {1, 2, 3, 4, 7, 100}) {
      std::set<GameKey> seen;
      for (int index = 0; index < count; ++index) {
        const std::vector<GameKey> games = schedule.Games({index, count});
        for (size_t g = 0; g < games.size(); ++g) {
          const GameKey& key = games[g];
          EXPECT_EQ(schedule.PairIndex(key) % count, index);
          EXPECT_TRUE(seen.insert(key).second) << "a game in two shards";
          // In schedule order, the legs of a pair next to each other.
          if (g > 0) {
            EXPECT_LT(schedule.PairIndex(games[g - 1]) * 2 + games[g - 1].leg,
                      schedule.PairIndex(key) * 2 + key.leg);
          }
          if (key.leg == 0) {
            ASSERT_LT(g + 1, games.size());
            EXPECT_EQ(games[g + 1].pair, key.pair);
            EXPECT_EQ(games[g + 1].pairing, key.pairing);
          }
        }
      }
      EXPECT_EQ(seen, std::set<GameKey>(all.begin(), all.end())) << count << " shards";
    }
    // Games that are not in the schedule are in no shard.
    const int pairings = static_cast<int>(schedule.pairings.size());
    for (const GameKey& key : {GameKey{pairings, 0, 0}, GameKey{0, schedule.pairs_per_pairing, 0},
                               GameKey{0, 0, 2}, GameKey{-1, 0, 0}, GameKey{0, -1, 1}})
      EXPECT_FALSE(schedule.Holds(key)) << key.pairing << "/" << key.pair << "/" << key.leg;
  }
}

TEST(Options, ShardIsIndexSlashCount) {
  const std::pair<const char*, std::optional<Shard>> cases[] = {
      {"0/1", Shard{0, 1}},    {"3/4", Shard{3, 4}},   {"999999/1000000", Shard{999999, 1000000}},
      {"4/4", std::nullopt},   {"1/0", std::nullopt},  {"-1/4", std::nullopt},
      {"1", std::nullopt},     {"1/", std::nullopt},   {"/4", std::nullopt},
      {"1/4x", std::nullopt},  {" 1/4", std::nullopt}, {"1/1000001", std::nullopt},
      {"1/2/3", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    std::string error;
    const std::optional<Shard> shard = ParseShard(text, error);
    EXPECT_EQ(shard, expected) << text;
    EXPECT_EQ(error.empty(), expected.has_value()) << text << ": " << error;
  }
}

TEST(Results, AHeaderSaysItsTournamentAndItsShard) {
  Identity id;
  id.entrants = {{"a", "/bin/true"}, {"b", "/bin/true -x"}, {"c", "/bin/ls"}};
  id.games = 7;
  id.seed = ~uint64_t{0};
  id.ends = 4;
  id.time_seconds = 12.5;
  id.noise = 0.1;
  id.gauntlet = true;
  const Schedule schedule = MakeSchedule(3, true, 7);
  for (const Shard shard : {Shard{}, Shard{2, 5}}) {
    // Written and read back through JSON text, as a file holds it.
    const nlohmann::json header = nlohmann::json::parse(HeaderLine(id, schedule, shard).dump());
    EXPECT_EQ(ShardOf(header), shard);
    const Identity back = IdentityFromHeader(header);
    EXPECT_EQ(WhatDiffers(header, back, schedule), "");
    EXPECT_EQ(back.seed, id.seed);
    EXPECT_EQ(back.time_seconds, id.time_seconds);
    EXPECT_EQ(back.entrants[1].command, id.entrants[1].command);
  }
  EXPECT_EQ(ShardName({2, 5}), "shard 2/5");

  // What differs is said, with the other side named as asked.
  Identity other = id;
  other.noise = 0.2;
  const nlohmann::json header = nlohmann::json::parse(HeaderLine(id, schedule).dump());
  EXPECT_EQ(WhatDiffers(header, other, schedule, "first.jsonl"),
            "--noise differs: the file has 0.1, first.jsonl 0.2");
  nlohmann::json bad = header;
  bad["shard"] = {{"index", 5}, {"count", 5}};
  EXPECT_THROW(ShardOf(bad), std::runtime_error);
  bad = header;
  bad["options"].erase("seed");
  EXPECT_THROW(IdentityFromHeader(bad), std::runtime_error);

  // A file before format 4 played its pairs from public seeds: read still,
  // and written again so (a merge of such files), but no run's tournament.
  EXPECT_EQ(header["format"], 5);
  EXPECT_EQ(IdentityFromHeader(header).shot_seeds, seeds::Derivation::kSecret);
  nlohmann::json old = header;
  old["format"] = 3;
  const Identity old_identity = IdentityFromHeader(old);
  EXPECT_EQ(old_identity.shot_seeds, seeds::Derivation::kPublic);
  EXPECT_EQ(HeaderLine(old_identity, schedule)["format"], 3);
  EXPECT_EQ(WhatDiffers(old, id, schedule),
            "the pairs' shot seeds differ: the file's games have public ones (results format 3 "
            "or older), this run's secret ones");
  EXPECT_EQ(WhatDiffers(header, old_identity, schedule, "old.jsonl"),
            "the pairs' shot seeds differ: the file's games have secret ones, old.jsonl's public "
            "ones (results format 3 or older)");
  const GameKey key{1, 4, 1};
  EXPECT_EQ(PairSeedOf(id, key), PairSeed(GameSecret(id.seed, 1, 4)));
  EXPECT_EQ(PairSeedOf(old_identity, key), PairSeed(GameSeed(id.seed, 1, 4)));
}

TEST(Standings, CountIsolatedGamesAndCallTheResultsUnprotectedWhileAnyGameWasNot) {
  Standings standings({{"a", "a"}, {"b", "b"}}, MakeSchedule(2, false, 2), false);
  EXPECT_EQ(standings.Unprotected(), "");  // no game, nothing to protect
  for (const int leg : {0, 1}) {
    GameOutcome g;
    g.key = {0, 0, leg};
    g.seat = leg == 0 ? std::array{0, 1} : std::array{1, 0};
    g.reason = "draw";
    g.isolated = leg == 0;
    standings.Add(g);
    standings.Add(g);  // a game added twice counts once, isolated or not
  }
  EXPECT_EQ(standings.Isolated(), 1);
  EXPECT_EQ(standings.Json({})["games_isolated"], 1);
  EXPECT_EQ(standings.Unprotected(),
            "these results are unprotected: in 1 of 2 games the players were not isolated, and a "
            "hostile player could tamper with them");

  Standings isolated({{"a", "a"}, {"b", "b"}}, MakeSchedule(2, false, 2), false);
  GameOutcome g;
  g.seat = {0, 1};
  g.reason = "draw";
  g.isolated = true;
  isolated.Add(g);
  EXPECT_EQ(isolated.Unprotected(), "");
}

// Pairs completed out of schedule order (as concurrent games end) leave the
// test where pairs completed one by one would: at the first pair whose LLR
// crosses a bound, not at the pair being read when the crossing is seen.
TEST(SequentialTest, StopsAtTheFirstCrossingPairWhateverTheOrderOfCompletion) {
  constexpr int kPairs = 60;
  const Schedule schedule = MakeSchedule(2, false, 2 * kPairs);
  const stats::SprtParameters parameters{0.0, 50.0};
  // Player 0 wins both games of a pair, except that every third pair is split.
  const auto game = [](int pair, int leg) {
    GameOutcome g;
    g.key = {0, pair, leg};
    g.seat = leg == 0 ? std::array{0, 1} : std::array{1, 0};
    const bool split = pair % 3 == 2 && leg == 1;
    g.winner = (leg == 0) == !split ? 0 : 1;
    return g;
  };

  // Step 1. In order: the pair where the test decides, and its result.
  Standings in_order({{"a", "a"}, {"b", "b"}}, schedule, false);
  SequentialTest one_by_one(parameters);
  int decided_at = -1;
  for (int pair = 0; pair < kPairs && decided_at < 0; ++pair) {
    in_order.Add(game(pair, 0));
    in_order.Add(game(pair, 1));
    one_by_one.Update(in_order);
    if (one_by_one.Decided()) decided_at = pair;
  }
  ASSERT_GT(decided_at, 0);
  ASSERT_LT(decided_at, kPairs - 1);

  // Step 2. Last pair first: nothing is read until pair 0 is complete, then
  // everything up to the crossing and no further.
  Standings backwards({{"a", "a"}, {"b", "b"}}, schedule, false);
  SequentialTest test(parameters);
  for (int pair = kPairs - 1; pair >= 0; --pair) {
    backwards.Add(game(pair, 1));
    backwards.Add(game(pair, 0));
    test.Update(backwards);
    if (pair > 0) {
      EXPECT_FALSE(test.Decided()) << pair;
    }
  }
  EXPECT_EQ(test.Result().decision, stats::SprtDecision::kH1);
  EXPECT_EQ(test.Result().llr, one_by_one.Result().llr);
  EXPECT_NE(test.Result().llr, stats::Sprt(backwards.CompletePairs(), parameters).llr);
}

}  // namespace
}  // namespace tournament
