// Games a player failed before its first shot, counted for nobody; the
// stones and tallies that results lines carry; and records folders that
// belong to one tournament's runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "protocol/tally.h"
#include "tests/tournament/test_folder.h"
#include "tournament/records_folder.h"
#include "tournament/results.h"
#include "tournament/sequential_test.h"
#include "tournament/standings.h"

namespace tournament {
namespace {

// Game `leg` of pair `pair`, entrant 0 as A in leg 0; `failed` (A or B, or
// -1) failed with `shots` thrown by A and by B (nothing: unknown).
GameOutcome Game(int pair, int leg, int failed, std::optional<std::array<int, 2>> shots) {
  GameOutcome g;
  g.key = {0, pair, leg};
  g.seat = leg == 0 ? std::array{0, 1} : std::array{1, 0};
  g.points = {std::vector<int>{1}, std::vector<int>{0}};
  g.score = {1, 0};
  g.winner = failed < 0 ? 0 : 1 - failed;
  g.reason = failed < 0 ? "score" : "crash";
  g.failed = failed;
  g.shots = shots;
  return g;
}

TEST(NotPlayed, OnlyAFailureBeforeTheFailingPlayersOwnFirstShot) {
  struct Case {
    int failed;
    std::optional<std::array<int, 2>> shots;
    bool not_played;
  };
  const Case cases[] = {
      {0, std::array{0, 0}, true},   // A failed before any stone
      {1, std::array{3, 0}, true},   // B failed before its own first stone
      {0, std::array{0, 1}, true},   // B threw, A never did
      {0, std::array{1, 0}, false},  // A threw one stone, then failed: a loss
      {-1, std::array{0, 0}, false},
      {0, std::nullopt, false},  // a line before stones were counted: a loss, as then
  };
  for (const Case& c : cases) {
    const GameOutcome g = Game(0, 0, c.failed, c.shots);
    EXPECT_EQ(NotPlayed(g), c.not_played) << GameLine(g, {{"a", "a"}, {"b", "b"}}).dump();
  }
}

TEST(Results, StonesThrownAndTalliesGoThroughAGameLineAndOlderLinesHaveNone) {
  const std::vector<Entrant> entrants = {{"a", "a"}, {"b", "b"}};
  GameOutcome g = Game(0, 0, 1, std::array{5, 0});
  g.seed = seeds::Secret{};
  g.tallies[0] = {{"safety stops", 2}, {"restarts", 0}};
  // Written and read back through JSON text, as a file holds it.
  const nlohmann::json line = nlohmann::json::parse(GameLine(g, entrants).dump());
  EXPECT_EQ(line["shots"], (nlohmann::json{{"A", 5}, {"B", 0}}));
  EXPECT_EQ(line["tallies"]["B"], nlohmann::json::object());
  EXPECT_EQ(OutcomeFromResult(line, g.key, g.seed, g.seat), g);

  nlohmann::json older = line;
  older.erase("shots");
  older.erase("tallies");
  const GameOutcome back = OutcomeFromResult(older, g.key, g.seed, g.seat);
  EXPECT_FALSE(back.shots.has_value());
  EXPECT_FALSE(NotPlayed(back));
  EXPECT_FALSE(GameLine(back, entrants).contains("shots"));
  EXPECT_FALSE(GameLine(back, entrants).contains("tallies"));

  // Refused: what no referee writes.
  const std::pair<const char*, nlohmann::json> bad[] = {
      {"/shots/A", -1},
      {"/shots/B", 1.5},
      {"/tallies/A/safety stops", -3},
      {"/tallies/A/safety stops", 4294967296LL},
      {"/tallies/B", "many"},
  };
  for (const auto& [where, value] : bad) {
    nlohmann::json wrong = line;
    wrong[nlohmann::json::json_pointer(where)] = value;
    EXPECT_ANY_THROW(OutcomeFromResult(wrong, g.key, g.seed, g.seat)) << wrong.dump();
  }
  nlohmann::json crowded = line;
  for (int t = 0; t <= static_cast<int>(protocol::kMaxTallies); ++t)
    crowded["tallies"]["B"]["tally " + std::to_string(t)] = t;
  EXPECT_ANY_THROW(OutcomeFromResult(crowded, g.key, g.seed, g.seat));
}

TEST(Standings, GamesNotPlayedAreApartFromTheCountsAndTalliesAreSummedPerPlayer) {
  const std::vector<Entrant> entrants = {{"a", "a"}, {"ghost", "ghost --x"}};
  Standings standings(entrants, MakeSchedule(2, false, 6), false);
  // Pair 0: ghost (B in leg 0, A in leg 1) crashed before its first shot
  // in both games; pair 1: played out, a then ghost winning; pair 2: ghost
  // failed after three stones, a loss.
  GameOutcome tallied = Game(1, 0, -1, std::array{8, 8});
  tallied.tallies[0] = {{"safety stops", 2}};
  GameOutcome again = Game(1, 1, -1, std::array{8, 8});
  again.tallies[1] = {{"safety stops", 1}};
  for (const GameOutcome& g :
       {Game(0, 0, 1, std::array{8, 0}), Game(0, 1, 0, std::array{0, 0}), tallied, again,
        Game(2, 0, 1, std::array{8, 3}), Game(2, 1, -1, std::array{8, 8})})
    ASSERT_TRUE(standings.Add(g));
  EXPECT_EQ(standings.Played(), 6);
  EXPECT_EQ(standings.NotPlayedGames(), 2);

  const nlohmann::ordered_json json = standings.Json({});
  const nlohmann::ordered_json& row = json["pairings"][0];
  EXPECT_EQ(json["games_not_played"], 2);
  EXPECT_EQ(row["games"], 4);
  EXPECT_EQ(row["wins"], 2);  // leg 0 of pairs 1 and 2 (ghost failed after its shots)
  EXPECT_EQ(row["losses"], 2);
  EXPECT_EQ(row["pentanomial"], (nlohmann::ordered_json{0, 0, 2, 0, 0}));  // pairs 1 and 2 only
  EXPECT_EQ(row["failures"], (nlohmann::ordered_json{{"crash by ghost", 1}}));
  EXPECT_EQ(row["not_played"],
            (nlohmann::ordered_json{{"ghost failed before its first shot: crash", 2}}));
  EXPECT_EQ(nlohmann::json(json["reported"]),
            (nlohmann::json{{"a", {{"safety stops", {{"sum", 3}, {"games", 2}}}}}}));

  const std::string text = standings.Text({});
  EXPECT_NE(text.find("a vs ghost  4      2-0-2"), std::string::npos) << text;
  EXPECT_NE(text.find("not played: 2 (ghost failed before its first shot: crash 2)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\na reported: safety stops 3 in 2 games\n"), std::string::npos) << text;
  EXPECT_EQ(standings.FinalLine({}),
            "Games: 6 of 6, 2 not played (a player failed before its first shot): counted for "
            "nobody\n");
}

// A pair with a game not played tells the test nothing, and does not hold
// it back: the pairs after it are read.
TEST(SequentialTest, PassesOverAPairWithAGameNotPlayed) {
  const stats::SprtParameters parameters{0.0, 50.0};
  Standings standings({{"a", "a"}, {"b", "b"}}, MakeSchedule(2, false, 200), false);
  SequentialTest test(parameters);
  standings.Add(Game(0, 0, 1, std::array{8, 0}));
  standings.Add(Game(0, 1, 1, std::array{0, 0}));
  test.Update(standings);
  // Every later pair split 1-1, until the test decides.
  for (int pair = 1; pair < 100 && !test.Decided(); ++pair) {
    standings.Add(Game(pair, 0, -1, std::array{8, 8}));
    standings.Add(Game(pair, 1, -1, std::array{8, 8}));
    test.Update(standings);
  }
  EXPECT_NE(test.Result().llr, 0.0);
  EXPECT_EQ(test.Result().llr, stats::Sprt(standings.CompletePairs(), parameters).llr);
}

// Runs into one kept records folder: another tournament, or another run of
// it that plays some of the same games, is refused; a resume and the other
// shards of one count are not.
TEST(RecordsFolder, BelongsToOneTournamentAndNoTwoRunsOfItPlayTheSameGames) {
  using tournament_tests::Folder;
  const Folder folder("records_owner");
  const std::string records = folder / "records";
  const nlohmann::json tournament = {{"players", {"a", "b"}}, {"options", {{"seed", 1}}}};
  const nlohmann::json other = {{"players", {"a", "b"}}, {"options", {{"seed", 2}}}};
  struct Case {
    const char* what;
    nlohmann::json tournament;
    Shard shard;
    std::string results;
    const char* refused;  // "" when it may write there
  };
  const Case cases[] = {
      {"the first run", tournament, {0, 2}, folder / "s0.jsonl", ""},
      {"its resume", tournament, {0, 2}, folder / "s0.jsonl", ""},
      {"its resume by another path", tournament, {0, 2}, folder / "records/../s0.jsonl", ""},
      {"another shard", tournament, {1, 2}, folder / "s1.jsonl", ""},
      {"another run of a shard",
       tournament,
       {1, 2},
       folder / "again.jsonl",
       "plays some of the same games"},
      {"shards of another count",
       tournament,
       {0, 3},
       folder / "t0.jsonl",
       "plays some of the same games"},
      {"the whole tournament",
       tournament,
       {},
       folder / "whole.jsonl",
       "plays some of the same games"},
      {"another seed", other, {2, 3}, folder / "o.jsonl", "of another tournament"},
  };
  for (const Case& c : cases) {
    RecordsFolder opened;
    std::string error;
    const bool open = opened.Open(records, {c.tournament, c.shard, c.results}, error);
    EXPECT_EQ(open, std::string(c.refused).empty()) << c.what << ": " << error;
    EXPECT_NE(error.find(c.refused), std::string::npos) << c.what << ": " << error;
  }
  // A folder with records and no mark, as before folders were marked.
  const std::string unmarked = folder / "unmarked";
  std::filesystem::create_directories(unmarked);
  std::ofstream(unmarked + "/game-0-0-0.jsonl") << "{}\n";
  RecordsFolder opened;
  std::string error;
  EXPECT_FALSE(opened.Open(unmarked, {tournament, {}, folder / "r.jsonl"}, error));
  EXPECT_NE(error.find("holds game records but no " + std::string(kRunMarkName)), std::string::npos)
      << error;
}

}  // namespace
}  // namespace tournament
