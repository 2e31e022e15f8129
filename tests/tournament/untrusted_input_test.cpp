// What the tournament reads from outside and must not trust: games that
// disagree with themselves or with the schedule, results files damaged or
// forged line by line, results from a referee whose players may have
// written into its output, and the lock that keeps two runs off one file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>

#include "record/bounded_json.h"
#include "record/record.h"
#include "tests/tournament/test_folder.h"
#include "tournament/game_check.h"
#include "tournament/game_process.h"
#include "tournament/game_verdict.h"
#include "tournament/merge.h"
#include "tournament/rating_list.h"
#include "tournament/results.h"
#include "tournament/results_lock.h"
#include "tournament/results_reader.h"

namespace tournament {
namespace {

namespace fs = std::filesystem;

using tournament_tests::Folder;

// Two players, two pairs (four games), tournament seed 7; its pairs' seeds
// secret, or public as in a file before results format 4.
struct Tournament {
  // The options a results header records; PlayedOut and ResultsLines read its seed, entrants and
  // shot-seed derivation, so every game they make belongs to this run.
  Identity identity;
  Schedule schedule;
  // The default derives secret pair seeds; kPublic gives the older kind, whose header is written
  // as format 3 and whose game lines carry a numeric "seed" in place of a hex "secret".
  explicit Tournament(seeds::Derivation shot_seeds = seeds::Derivation::kSecret) {
    identity.entrants = {{"a", "/bin/true"}, {"b", "/bin/true -x"}};
    identity.games = 4;
    identity.seed = 7;
    identity.shot_seeds = shot_seeds;
    // Two players in a round robin over 4 games: one pairing (0), two pairs (0 and 1), each played
    // in legs 0 and 1. That is why the refusals below say "pairings 0 to 0" and "pairs 0 to 1".
    schedule = MakeSchedule(2, false, 4);
  }
};

// A game as the schedule places it, played out: A wins 3-1 over two ends.
GameOutcome PlayedOut(const Tournament& t, const GameKey& key) {
  // Every field is set to agree with every other, so WhatIsWrongWithOutcome finds nothing and each
  // case can break one thing at a time.
  GameOutcome g;
  g.key = key;
  // Secret or public by the identity's derivation, so the game matches its pair in either kind of
  // file.
  g.seed = PairSeedOf(t.identity, key);
  g.seat = t.schedule.Seats(key);
  // Per-end points: A scores 3 in end 1, B scores 1 in end 2, so they sum to the score 3-1 and
  // only one team scores in each end.
  g.points = {std::vector<int>{3, 0}, std::vector<int>{0, 1}};
  g.score = {3, 1};
  g.winner = 0;
  g.reason = "score";
  g.time_ms = {120, 80};
  return g;
}

// Checks only the game against itself; the schedule and seeds play no part here.
TEST(GameCheck, AGameAtOddsWithItselfIsNamed) {
  const Tournament t;
  struct Case {
    const char* name;
    std::function<void(GameOutcome&)> change;
    const char* wrong;  // "" for a game that passes
  };
  // Each case starts from PlayedOut and changes a few fields; "" means the check must pass.
  const Case cases[] = {
      {"played out", [](GameOutcome&) {}, ""},
      {"a draw",
       [](GameOutcome& g) {
         g.score = {1, 1};
         g.points = {std::vector<int>{1, 0}, std::vector<int>{0, 1}};
         g.winner = -1;
         g.reason = "draw";
       },
       ""},
      {"a crash by the team ahead",
       [](GameOutcome& g) {
         // A failure decides the winner whatever the score: A leads 3-1 but crashed, so B winning
         // is consistent.
         g.reason = "crash";
         g.failed = 0;
         g.winner = 1;
       },
       ""},
      {"a score that is not the sum", [](GameOutcome& g) { g.score[0] = 4; },
       "\"score\" of A is 4, its points add up to 3"},
      {"ends missing for B", [](GameOutcome& g) { g.points[1].pop_back(); },
       "\"points\" has 2 ends for A and 1 for B"},
      {"a negative point",
       [](GameOutcome& g) {
         // B's points still sum to 1, so the score check passes and only the negative point is
         // named.
         g.points[1] = {2, -1};
       },
       "\"points\" of B holds -1"},
      {"the loser as winner", [](GameOutcome& g) { g.winner = 1; },
       "\"winner\" B and \"reason\" score disagree with the score 3-1"},
      {"a draw on unequal points",
       [](GameOutcome& g) {
         g.winner = -1;
         g.reason = "draw";
       },
       "\"winner\" none and \"reason\" draw disagree with the score 3-1"},
      {"a won game on equal points",
       [](GameOutcome& g) {
         // B takes 3 in end 2, making 3-3, yet A stays the winner with reason "score".
         g.points[1] = {0, 3};
         g.score[1] = 3;
       },
       "\"winner\" A and \"reason\" score disagree with the score 3-3"},
      {"an unknown reason", [](GameOutcome& g) { g.reason = "forfeit by magic"; },
       "\"reason\" forfeit by magic is no way a game ends"},
      {"an aborted game", [](GameOutcome& g) { g.reason = "aborted"; },
       "\"reason\" aborted: an aborted game counts for nobody"},
      {"a failure of nobody", [](GameOutcome& g) { g.reason = "time forfeit"; },
       "a time forfeit that names no failed team"},
      {"a failure won by who failed",
       [](GameOutcome& g) {
         // A crashed (failed 0) and is still the winner (0), which a failure can never give.
         g.reason = "crash";
         g.failed = 0;
       },
       "\"winner\" A after a crash of A"},
      {"a game played out with a failure", [](GameOutcome& g) { g.failed = 1; },
       "a game played out (score) that names a failed team"},
  };
  for (const Case& c : cases) {
    // A fresh game for each case, so one case's change never leaks into the next.
    GameOutcome game = PlayedOut(t, {0, 1, 1});
    c.change(game);
    EXPECT_EQ(WhatIsWrongWithOutcome(game), c.wrong) << c.name;
  }
}

TEST(GameCheck, AGameOutOfItsPlaceInTheScheduleIsNamed) {
  // old derives public seeds, to check seeds the way a pre-format-4 file holds them.
  const Tournament t, old(seeds::Derivation::kPublic);
  struct Case {
    const Tournament& t;
    const char* name;
    GameKey key;
    Shard shard;
    std::function<void(GameOutcome&)> change;
    std::string wrong;  // "" for a game that passes
  };
  // A change that leaves the game as it is.
  const auto same = [](GameOutcome&) {};
  // Shard {1,2} holds the pairs whose schedule index modulo 2 is 1. Pairing 0, pair 1 has index 1,
  // so it is in shard 1/2; pair 0 has index 0, so it is not.
  const Case cases[] = {
      {t, "in place", {0, 1, 1}, {}, same, ""},
      {old, "in place in a file of public seeds", {0, 1, 1}, {}, same, ""},
      {t, "in its shard", {0, 1, 0}, {1, 2}, same, ""},
      {t,
       "a pairing past the last",
       {1, 0, 0},
       {},
       same,
       "pairing 1 is not in the schedule: it has pairings 0 to 0"},
      {t,
       "a negative pairing",
       {-1, 0, 0},
       {},
       same,
       "pairing -1 is not in the schedule: it has pairings 0 to 0"},
      {t,
       "a pair past the last",
       {0, 2, 0},
       {},
       same,
       "pair 2 is not in the schedule: it has pairs 0 to 1"},
      {t, "a third leg", {0, 0, 2}, {}, same, "leg 2 is not 0 or 1"},
      {t,
       "another shard's pair",
       {0, 0, 1},
       {1, 2},
       same,
       "pair 0 of pairing 0 is not in shard 1/2"},
      {t,
       "another pair's secret",
       {0, 1, 0},
       {},
       [&](GameOutcome& g) { g.seed = GameSecret(t.identity.seed, 0, 0); },
       "its secret is not the pair's secret"},
      {t,
       "another run's secret",
       {0, 1, 0},
       {},
       [&](GameOutcome& g) { g.seed = GameSecret(t.identity.seed + 1, 0, 1); },
       "its secret is not the pair's secret"},
      {t,
       "the pair's public seed in a run of secrets",
       {0, 1, 0},
       {},
       [&](GameOutcome& g) { g.seed = GameSeed(t.identity.seed, 0, 1); },
       "its secret is not the pair's secret"},
      {old,
       "another pair's public seed",
       {0, 1, 0},
       {},
       [&](GameOutcome& g) { g.seed = GameSeed(t.identity.seed, 0, 0); },
       "seed " + std::to_string(GameSeed(7, 0, 0)) + " is not the pair's seed " +
           std::to_string(GameSeed(7, 0, 1))},
      {t,
       "the seats of the other leg",
       {0, 1, 0},
       {},
       [](GameOutcome& g) { std::swap(g.seat[0], g.seat[1]); },
       "A is b and B a, where leg 0 seats a as A and b as B"},
  };
  // Each case builds a game, moves it to its key, then applies its change.
  for (const Case& c : cases) {
    // Built at {0,0,0}, a key the schedule holds, so a key outside the schedule still gets a
    // complete game.
    GameOutcome game = PlayedOut(c.t, {0, 0, 0});
    game.key = c.key;
    // A key the schedule holds gets its own pair's seed and seats. Other keys keep pair 0 leg 0's,
    // so the refusal is about the place alone.
    if (c.t.schedule.Holds(c.key)) {
      game.seed = PairSeedOf(c.t.identity, c.key);
      game.seat = c.t.schedule.Seats(c.key);
    }
    // Applied after the seed and seats are set, so a case's forged seed or seats are what get
    // checked.
    c.change(game);
    const std::string wrong = WhatIsWrongWithPlace(game, c.t.schedule, c.shard, c.t.identity);
    // A refusal is matched by substring, since its message may say more than the case names.
    if (c.wrong.empty())
      EXPECT_EQ(wrong, "") << c.name;
    else
      EXPECT_NE(wrong.find(c.wrong), std::string::npos) << c.name << ": " << wrong;
  }
}

// A results file of the whole tournament above, every game played, as a
// run writes it, line by line, with a game line changed by `change` when
// one is given.
std::vector<std::string> ResultsLines(const Tournament& t, const Shard& shard = {}) {
  std::vector<std::string> lines = {record::LineText(HeaderLine(t.identity, t.schedule, shard))};
  for (const GameKey& key : t.schedule.Games(shard))
    lines.push_back(record::LineText(GameLine(PlayedOut(t, key), t.identity.entrants)));
  return lines;
}

// Each line ends with "\n"; `tail` is written last with no line end, which makes it a torn last
// line.
void Write(const std::string& path, const std::vector<std::string>& lines,
           const std::string& tail = "") {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) out << line << "\n";
  out << tail;
}

// What ReadResults refuses the file at `path` with; "" when it reads it.
std::string Refusal(const std::string& path) {
  // ReadResults reports a refusal as a std::runtime_error, so its message is the refusal.
  try {
    ReadResults(path);
    return "";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

// A file holding an older game line, a duplicate and a torn end still reads back as exactly its
// four games.
TEST(ResultsReader, AWholeFileReadsBackAsItsGames) {
  const Folder folder("results_reader_whole");
  const Tournament t;
  const std::string path = folder / "r.jsonl";
  std::vector<std::string> lines = ResultsLines(t);
  // A line of a version before "isolated" reads as a game without isolation.
  nlohmann::json old = nlohmann::json::parse(lines[1]);
  old.erase("isolated");
  lines[1] = old.dump();
  lines.push_back(lines[2]);  // a game twice counts once
  // An unfinished game line with no line end, as an interrupted write would leave it.
  Write(path, lines, "{\"type\":\"game\",\"pair");
  const ResultsFile file = ReadResults(path);
  ASSERT_EQ(file.games.size(), 4u);
  for (const auto& [key, game] : file.games) EXPECT_EQ(game, PlayedOut(t, key));
  EXPECT_EQ(file.duplicates, 1);
  EXPECT_TRUE(file.torn_last_line);
  // good_bytes is where the last whole line ends: the file's size less the torn tail's bytes.
  EXPECT_EQ(file.good_bytes, fs::file_size(path) - std::string("{\"type\":\"game\",\"pair").size());

  // What a run writes, "isolated" too, reads back as it was.
  GameOutcome isolated = PlayedOut(t, {0, 0, 0});
  // Only this game is isolated; the rest of the file is unchanged.
  isolated.isolated = true;
  lines = ResultsLines(t);
  lines[1] = record::LineText(GameLine(isolated, t.identity.entrants));
  Write(path, lines);
  EXPECT_EQ(ReadResults(path).games.at({0, 0, 0}), isolated);

  // A file of public pair seeds, before format 4, reads back as it was.
  const Tournament public_seeds(seeds::Derivation::kPublic);
  // With public seeds the header says format 3 and each game carries "seed", while a secret run's
  // game carries "secret" as hex.
  lines = ResultsLines(public_seeds);
  EXPECT_EQ(nlohmann::json::parse(lines[0])["format"], 3);
  EXPECT_EQ(nlohmann::json::parse(lines[1])["seed"], GameSeed(7, 0, 0));
  EXPECT_EQ(nlohmann::json::parse(ResultsLines(t)[1])["secret"], seeds::Hex(GameSecret(7, 0, 0)));
  Write(path, lines);
  const ResultsFile public_file = ReadResults(path);
  EXPECT_EQ(public_file.games.size(), 4u);
  // Each game read back matches PlayedOut for the public-seed tournament, seeds included.
  for (const auto& [key, game] : public_file.games) EXPECT_EQ(game, PlayedOut(public_seeds, key));
}

// Every refusal starts with "<path> line <n>: " and then names what is wrong.
TEST(ResultsReader, ALineThatDoesNotBelongStopsTheReadNamingFileAndLine) {
  const Folder folder("results_reader_refused");
  const Tournament t;
  const std::string path = folder / "r.jsonl";
  using Json = nlohmann::json;
  struct Case {
    const char* name;
    // Index into ResultsLines is line - 1: 1 is the header, 2 to 5 are pair 0 leg 0 through pair 1
    // leg 1.
    int line;  // from 1, as the message says it
    std::function<void(Json&)> change;
    const char* wrong;
  };
  const Case cases[] = {
      {"a pair outside the schedule", 3, [](Json& g) { g["pair"] = 5; },
       "pair 5 is not in the schedule"},
      {"another pair's secret", 4,
       [&](Json& g) { g["secret"] = seeds::Hex(GameSecret(t.identity.seed, 0, 0)); },
       "its secret is not the pair's secret"},
      {"a secret that is none", 4, [&](Json& g) { g["secret"] = "0123"; },
       "\"secret\" is not 32 hex digits"},
      {"the seats swapped", 2, [](Json& g) { std::swap(g["A"], g["B"]); },
       "A is b and B a, where leg 0 seats a as A and b as B"},
      {"a score raised", 5, [](Json& g) { g["score"]["A"] = 10; },
       "\"score\" of A is 10, its points add up to 3"},
      {"the loser made winner", 2, [](Json& g) { g["winner"] = "B"; },
       "disagree with the score 3-1"},
      {"a winner that is no team", 2, [](Json& g) { g["winner"] = "C"; },
       "\"winner\" is C, not A, B or none"},
      {"a player of no tournament", 2, [](Json& g) { g["B"] = "z"; },
       "B is z, no player of the tournament"},
      {"a pair as a fraction", 2, [](Json& g) { g["pair"] = 0.5; },
       "\"pair\" is not a whole number"},
      {"a huge point", 2, [](Json& g) { g["points"]["A"][0] = 1e300; },
       "a point of A is not a whole number"},
      {"a game without its secret", 2, [](Json& g) { g.erase("secret"); }, "secret"},
      {"a game with a public seed in place of its secret", 2,
       [](Json& g) {
         // A public seed does not stand in for the secret a format-5 file needs.
         g["seed"] = 5;
         g.erase("secret");
       },
       "secret"},
      {"\"isolated\" that is no truth value", 2, [](Json& g) { g["isolated"] = "yes"; },
       "type must be boolean"},
      {"a line of no type", 3, [](Json& g) { g["type"] = "bonus"; }, "unknown line type \"bonus\""},
      {"a header of another format", 1, [](Json& h) { h["format"] = 99; },
       "results format 99 is not 1"},
      {"a header with a name twice", 1, [](Json& h) { h["players"][1]["name"] = "a"; },
       "two players are named a"},
  };
  // Each case edits one line of a fresh file and writes it whole.
  for (const Case& c : cases) {
    std::vector<std::string> lines = ResultsLines(t);
    Json json = Json::parse(lines[c.line - 1]);
    c.change(json);
    lines[c.line - 1] = json.dump();
    Write(path, lines);
    const std::string refusal = Refusal(path);
    const std::string where = path + " line " + std::to_string(c.line) + ": ";
    // rfind(where, 0) == 0 holds only when the refusal begins with the path and the line number.
    EXPECT_EQ(refusal.rfind(where, 0), 0u) << c.name << ": " << refusal;
    EXPECT_NE(refusal.find(c.wrong), std::string::npos) << c.name << ": " << refusal;
  }
}

// Each game is checked against the rules and the number of ends: points per end, one scorer an
// end, extra ends only after a tie, and the start score.
TEST(ResultsReader, AGameNoGameOfItsRulesAndEndsCanBeIsRefusedNamingItsLine) {
  const Folder folder("results_reader_rules");
  const std::string path = folder / "r.jsonl";
  using Json = nlohmann::json;
  // The games above (A wins 3-1: 3-0, then 0-1) in runs of two ends.
  Tournament standard;
  // Two ends, so PlayedOut's two ends are the whole game.
  standard.identity.ends = 2;
  Tournament mixed_doubles = standard;
  // The same games under the mixed-doubles rule set, whose per-end limit is lower.
  mixed_doubles.identity.rules = rules::RuleSet::kMixedDoubles;
  // Sets points, totals, winner and reason to agree with each other, so a case is refused only for
  // an end the rules forbid. For example {3,0,1} against {0,3,0} gives 4-3, winner A, reason
  // "score".
  const auto score = [](Json& g, std::vector<int> a, std::vector<int> b) {
    int total_a = 0, total_b = 0;
    for (const int p : a) total_a += p;
    for (const int p : b) total_b += p;
    g["points"] = {{"A", a}, {"B", b}};
    g["score"] = {{"A", total_a}, {"B", total_b}};
    g["winner"] = total_a > total_b ? "A" : total_b > total_a ? "B" : "none";
    g["reason"] = total_a == total_b ? "draw" : "score";
  };
  constexpr int kMaxInt = std::numeric_limits<int>::max();
  struct Case {
    const char* name;
    const Tournament& t;
    std::function<void(Json&)> change;
    const char* wrong;  // "" for a game that reads
  };
  const Case cases[] = {
      {"eight points, every stone of a team", standard,
       [&](Json& g) {
         // 8 is the most one team can score in an end in standard, so 8-0 in end 1 reads.
         score(g, {8, 0}, {0, 1});
       },
       ""},
      {"nine points in an end", standard,
       [&](Json& g) {
         score(g, {9, 0}, {0, 1});
       },
       "end 1 gives A 9 points: a team scores 0 to 8 in an end (its stones) in standard"},
      {"six points in mixed doubles", mixed_doubles,
       [&](Json& g) {
         score(g, {6, 0}, {0, 1});
       },
       ""},
      {"seven points in mixed doubles", mixed_doubles,
       [&](Json& g) {
         score(g, {7, 0}, {0, 1});
       },
       "end 1 gives A 7 points: a team scores 0 to 6 in an end (its stones) in mixed-doubles"},
      {"both teams scoring in one end", standard,
       [&](Json& g) {
         // Both teams score in end 1 (3-1), which the reader refuses even though the totals agree.
         score(g, {3, 1}, {1, 0});
       },
       "end 1 gives points to both teams (3-1): only one team scores in an end"},
      {"an extra end after a tie", standard,
       [&](Json& g) {
         // 3-3 after the two ends, so a third end of 1-0 is an extra end after a tie and reads.
         score(g, {3, 0, 1}, {0, 3, 0});
       },
       ""},
      {"an end beyond the run's ends after a lead", standard,
       [&](Json& g) {
         // 3-1 after the two ends is a lead, so a third end is refused.
         score(g, {3, 0, 1}, {0, 1, 0});
       },
       "end 3 is beyond the game's 2 ends, after a score of 3-1: an extra end follows a tie "
       "only"},
      {"2,147,483,647 points", standard,
       [&](Json& g) {
         // The per-end bound refuses the value itself, so nothing is summed from it.
         g["points"]["A"][0] = kMaxInt;
         g["score"]["A"] = kMaxInt;
       },
       "end 1 gives A 2147483647 points"},
      {"a start score no two ends can give", standard,
       [&](Json& g) {
         // B starts at kMaxInt - 1 and ends at kMaxInt; the message gives 0 to 8 as the start
         // scores a game of 2 ends allows.
         g["start_score"] = {{"A", 0}, {"B", kMaxInt - 1}};
         g["score"]["B"] = kMaxInt;
         g["winner"] = "B";
       },
       "the start score of B is 2147483646: a game of 2 ends starts from 0 to 8"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = ResultsLines(c.t);
    Json json = Json::parse(lines[2]);
    c.change(json);
    lines[2] = json.dump();
    Write(path, lines);
    const std::string refusal = Refusal(path);
    // An empty expected text means the file must read.
    if (*c.wrong == '\0') {
      EXPECT_EQ(refusal, "") << c.name;
      continue;
    }
    EXPECT_EQ(refusal.rfind(path + " line 3: ", 0), 0u) << c.name << ": " << refusal;
    EXPECT_NE(refusal.find(c.wrong), std::string::npos) << c.name << ": " << refusal;
  }
}

// Copies of one game must agree on the result; thinking times and "detail" may differ.
TEST(ResultsReader, TwoCopiesOfAGameMustAgreeOnWhatHappened) {
  const Folder folder("results_reader_copies");
  const Tournament t;
  const std::string path = folder / "r.jsonl";
  using Json = nlohmann::json;
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    const char* wrong;  // "" for a copy that agrees
  };
  const Case cases[] = {
      {"the same game", [](Json&) {}, ""},
      {"other thinking times and detail",
       [](Json& g) {
         // Only timing and detail change, so the copy counts as a duplicate and not as a clash.
         g["time_ms"] = {{"A", 5}, {"B", 6}};
         g["detail"] = "another run";
       },
       ""},
      {"another score",
       [](Json& g) {
         g["points"]["A"] = {4, 0};
         g["score"]["A"] = 4;
       },
       "line 6: pair 0 of pairing 0, leg 1 is also at line 3, with another result (the score 3-1 "
       "against 4-1)"},
      {"another end won",
       [](Json& g) {
         // The totals stay 3-1, but the ends are swapped, so the points still differ.
         g["points"] = {{"A", {0, 3}}, {"B", {1, 0}}};
       },
       "(the points (A 3 0, B 0 1) against (A 0 3, B 1 0))"},
      {"a crash in place of the score",
       [](Json& g) {
         g["reason"] = "crash";
         g["failed"] = "B";
       },
       "(the reason score against crash)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = ResultsLines(t);
    Json copy = Json::parse(lines[2]);
    c.change(copy);
    lines.push_back(copy.dump());
    Write(path, lines);
    if (*c.wrong == '\0') {
      EXPECT_EQ(Refusal(path), "") << c.name;
      // An agreeing copy is counted once as a duplicate.
      EXPECT_EQ(ReadResults(path).duplicates, 1) << c.name;
      continue;
    }
    const std::string refusal = Refusal(path);
    EXPECT_EQ(refusal.rfind(path + " line 6: ", 0), 0u) << c.name << ": " << refusal;
    EXPECT_NE(refusal.find(c.wrong), std::string::npos) << c.name << ": " << refusal;
  }
}

// The same clash across two files must be refused by both programs that pool files, naming each
// file and line.
TEST(ResultsReader, FilesThatDisagreeOnAGameAreRefusedNamingBoth) {
  const Folder folder("results_copies_across_files");
  const Tournament t;
  const std::string first = folder / "first.jsonl", second = folder / "second.jsonl";
  Write(first, ResultsLines(t));
  // Both programs that pool files: the merge and the rating list.
  const auto merge = [&]() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    MergeSettings settings;
    settings.files = {first, second};
    const int code = MergeResults(settings);
    // The merged output is discarded; only the code and the error text are checked.
    testing::internal::GetCapturedStdout();
    return std::make_pair(code, testing::internal::GetCapturedStderr());
  };
  // The rating list throws on a refusal; this maps it to code 2 and its message, so both programs
  // are checked alike.
  const auto ratings = [&]() {
    try {
      RatingListSettings settings;
      settings.files = {first, second};
      // No bootstrap rounds, so the call only reads and pools the files.
      settings.bootstrap = 0;
      RatingListJson(settings);
      return std::make_pair(0, std::string());
    } catch (const std::runtime_error& e) {
      return std::make_pair(2, std::string(e.what()));
    }
  };
  // The same run twice: each game counts once.
  Write(second, ResultsLines(t));
  // Two identical files: each game counts once and nothing clashes.
  EXPECT_EQ(merge().first, 0) << merge().second;
  EXPECT_EQ(ratings().first, 0) << ratings().second;
  // The second file's copy of line 3's game with another score.
  std::vector<std::string> lines = ResultsLines(t);
  nlohmann::json game = nlohmann::json::parse(lines[2]);
  game["points"]["A"] = {4, 0};
  game["score"]["A"] = 4;
  lines[2] = game.dump();
  Write(second, lines);
  const std::string both = first + " line 3 and " + second +
                           " line 3 hold pair 0 of pairing 0, leg 1 with different results (the "
                           "score 3-1 against 4-1)";
  // The same expectation, in turn, for each of the two programs.
  for (const auto& [name, run] : {std::make_pair("merge", std::function(merge)),
                                  std::make_pair("ratings", std::function(ratings))}) {
    const auto [code, said] = run();
    EXPECT_EQ(code, 2) << name;
    EXPECT_NE(said.find(both), std::string::npos) << name << ": " << said;
  }
}

// Limits on a line's size and nesting, and a line's basic shape, are enforced before its fields
// are read.
TEST(ResultsReader, ALineThatIsNotBoundedJsonStopsTheRead) {
  const Folder folder("results_reader_bounds");
  const Tournament t;
  const std::string path = folder / "r.jsonl";
  // One level past kMaxJsonDepth, with balanced brackets, so only the depth is wrong.
  const std::string deep =
      std::string(record::kMaxJsonDepth + 1, '[') + std::string(record::kMaxJsonDepth + 1, ']');
  // The string alone is kMaxJsonLineBytes long, so the whole line is longer than the limit.
  const std::string long_line =
      "{\"type\":\"table\",\"x\":\"" + std::string(record::kMaxJsonLineBytes, 'x') + "\"}";
  // An empty line is refused as "not JSON" too, not skipped.
  const std::pair<std::string, std::string> cases[] = {
      {long_line, "longer than 1048576 bytes"},
      {"{\"type\":\"table\",\"x\":" + deep + "}", "nested deeper than 32 levels"},
      {"[1, 2]", "not a JSON object"},
      {"{\"type\":\"game\",", "not JSON"},
      {"", "not JSON"},
  };
  for (const auto& [bad, wrong] : cases) {
    // A bad line between games, and one at the end with its line end: only
    // a last line without its end is a torn line to drop.
    for (const bool last : {false, true}) {
      std::vector<std::string> lines = ResultsLines(t);
      lines.insert(last ? lines.end() : lines.begin() + 2, bad);
      Write(path, lines);
      const int number = last ? static_cast<int>(lines.size()) : 3;
      EXPECT_EQ(Refusal(path), path + " line " + std::to_string(number) + ": " + wrong);
    }
  }
  // A shard's file holds the games of that shard only.
  std::vector<std::string> lines = ResultsLines(t, {0, 2});
  lines.push_back(ResultsLines(t)[3]);  // pair 1: shard 1/2's
  Write(path, lines);
  EXPECT_EQ(Refusal(path), path +
                               " line 4: not a game of this tournament: pair 1 of pairing 0 is "
                               "not in shard 0/2");
}

// A game's curling-match as the tournament saw it: exited 0, one result
// line on its standard output, the same line last in its record.
struct Verdict {
  // Each test that builds a Verdict works in its own folder.
  const Folder folder{"game_verdict"};
  const GameKey key{0, 1, 0};
  // The secret of run 42, pairing 0, pair 1, which is the pair `key` names.
  const PairSeed seed = GameSecret(42, 0, 1);
  const std::array<int, 2> seat{0, 1};
  nlohmann::ordered_json result;
  // The result is a crash of A that gives B the game; points 2-0 sum to the totals.
  Verdict() {
    rules::GameResult r;
    r.winner = rules::Team::kB;
    r.ending = rules::Ending::kCrash;
    r.failed = rules::Team::kA;
    r.detail = "player A: crashed";
    r.points = {std::vector<int>{2}, std::vector<int>{0}};
    r.totals = {2, 0};
    r.time_used_ms = {10, 20};
    result = record::ResultLine(r);
  }
  std::string RecordPath() const { return folder / "game.jsonl"; }
  PlayedGame Played(const nlohmann::ordered_json& told, const nlohmann::ordered_json& recorded,
                    int status = 0) const {
    // The file is removed and made anew, so a FIFO a previous case left there is replaced, not
    // written through.
    fs::remove(RecordPath());  // a FIFO that a case left there is not written to
    // The record: a "match" line, then the recorded result as its last line.
    std::ofstream(RecordPath(), std::ios::binary | std::ios::trunc)
        << "{\"type\":\"match\"}\n"
        << record::LineText(recorded) << "\n";
    // In order: wait status, standard output (`told` as one line), whether output overflowed, and
    // the record's path. A status of 0 is a normal exit with code 0.
    return {status, record::LineText(told) + "\n", false, RecordPath()};
  }
  // AcceptGame returns the outcome, or nothing with the reason in `why`.
  std::optional<GameOutcome> Judge(const PlayedGame& played, std::string& why) const {
    return AcceptGame(played, key, seed, seat, why);
  }
};

TEST(GameVerdict, AGameCountsOnlyFromANormalExitWithOneResultLineThatIsItsRecords) {
  const Verdict v;
  std::string why;
  // Step 1. The game as curling-match plays it counts as it says.
  const std::optional<GameOutcome> game = v.Judge(v.Played(v.result, v.result), why);
  ASSERT_TRUE(game) << why;
  EXPECT_EQ(*game, OutcomeFromResult(v.result, v.key, v.seed, v.seat));
  // failed 0 is team A, the team that crashed.
  EXPECT_EQ(game->failed, 0);
  // The result has no "isolated", so the game counts as not isolated.
  EXPECT_FALSE(game->isolated);

  // Step 2. Anything else does not, and says why.
  using Json = nlohmann::ordered_json;
  struct Case {
    const char* name;
    std::function<void(PlayedGame&)> change;
    const char* why;
  };
  // Builds a change that puts `value` into `field` of the standard-output line only; the record
  // keeps the real result, so the two disagree.
  const auto forged = [&](const char* field, const Json& value) {
    return [&v, field, value](PlayedGame& p) {
      Json told = v.result;
      told[field] = value;
      p.output = record::LineText(told) + "\n";
    };
  };
  // SIGKILL as a raw wait status means the process was killed by that signal; W_EXITCODE builds
  // normal exits with the given code.
  const Case cases[] = {
      {"killed", [](PlayedGame& p) { p.wait_status = SIGKILL; },
       "curling-match killed by signal Killed"},
      {"stopped", [](PlayedGame& p) { p.wait_status = W_EXITCODE(143, 0); },
       "curling-match exited with status 143"},
      {"in error", [](PlayedGame& p) { p.wait_status = W_EXITCODE(1, 0); },
       "curling-match exited with status 1"},
      {"a forged line first", [&](PlayedGame& p) { p.output = p.output + p.output; },
       "standard output holds 2 line ends, not one result line"},
      {"no line end", [](PlayedGame& p) { p.output.pop_back(); },
       "standard output holds 0 line ends"},
      {"nothing", [](PlayedGame& p) { p.output.clear(); }, "standard output holds 0 line ends"},
      {"too much", [](PlayedGame& p) { p.overflowed = true; }, "wrote more than"},
      {"not JSON", [](PlayedGame& p) { p.output = "4-0\n"; }, "standard output: not JSON"},
      {"not a result line", [](PlayedGame& p) { p.output = "{\"type\":\"end\"}\n"; },
       "standard output: not a result line"},
      {"no record", [&](PlayedGame& p) { fs::remove(p.record_path); }, "cannot read it"},
      {"a record torn", [&](PlayedGame& p) { fs::resize_file(p.record_path, 30); },
       "its last line has no line end"},
      {"a FIFO for a record",
       [&](PlayedGame& p) {
         // A FIFO where the record should be; the reader refuses anything but a regular file.
         fs::remove(p.record_path);
         ::mkfifo(p.record_path.c_str(), 0600);
       },
       "not a regular file"},
      {"another winner", forged("winner", "A"), "is not the one in its record"},
      {"another score", forged("score", Json{{"A", 2}, {"B", 4}}), "is not the one in its record"},
      {"other points", forged("points", Json{{"A", {2}}, {"B", {1}}}),
       "is not the one in its record"},
      {"another reason", forged("reason", "time forfeit"), "is not the one in its record"},
      {"another failed", forged("failed", "B"), "is not the one in its record"},
      {"another detail", forged("detail", "player B: crashed"), "is not the one in its record"},
      {"isolated, the record not", forged("isolated", true), "is not the one in its record"},
  };
  // A fresh, valid game each time, broken by one case's change.
  for (const Case& c : cases) {
    PlayedGame played = v.Played(v.result, v.result);
    c.change(played);
    // Cleared so each case's expected reason is matched against its own text.
    why.clear();
    EXPECT_FALSE(v.Judge(played, why)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }

  // Step 3. A record that agrees with a result at odds with itself is no help.
  Json odd = v.result;
  // A won after A crashed; the record agrees, yet the outcome check refuses it, and the reason is
  // prefixed with "its result: ".
  odd["winner"] = "A";
  EXPECT_FALSE(v.Judge(v.Played(odd, odd), why));
  EXPECT_EQ(why, "its result: \"winner\" A after a crash of A");
  // An isolated game, said so both ways, counts as isolated.
  Json isolated = v.result;
  // Isolation is accepted only when the output and the record both say so.
  isolated["isolated"] = true;
  const std::optional<GameOutcome> sandboxed = v.Judge(v.Played(isolated, isolated), why);
  ASSERT_TRUE(sandboxed) << why;
  EXPECT_TRUE(sandboxed->isolated);
}

// Output is cut at kMaxGameOutputBytes, and the game ends when its process does, not when its
// output closes.
TEST(GameProcess, AGameThatWritesTooMuchIsCutAtTheBoundAndEndsWithItsProcess) {
  // A curling-match stand-in that writes 2 MiB and leaves a process behind
  // that holds the output open long after it exits.
  const Folder folder("game_process_bound");
  // Where the shell writes the pid of the process it leaves behind, so the test can kill it
  // afterwards.
  const std::string holder_pid = folder / "holder.pid";
  GameProcess game;
  std::string error;
  // A background subshell starts `sleep 60`, saves its pid and waits, keeping the inherited output
  // open. Meanwhile head writes 2097152 zero bytes and the shell exits 0.
  ASSERT_TRUE(StartGame({"/bin/sh", "-c",
                         "(sleep 60 & echo $! > " + holder_pid +
                             "; wait) & "
                             "head -c 2097152 /dev/zero; exit 0"},
                        game, error))
      << error;
  // 20 seconds, well short of the 60 the leftover process keeps the output open.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Reads whenever poll reports output ready, in 100 ms waits, until the game has ended or
  // ReadOutput returns false.
  while (!HasEnded(game) && std::chrono::steady_clock::now() < until) {
    pollfd ready{game.output, POLLIN, 0};
    if (::poll(&ready, 1, 100) > 0 && !ReadOutput(game)) break;
  }
  const int status = ReapGame(game);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Exactly the bound is kept of the 2 MiB written, and overflowed records the cut.
  EXPECT_EQ(game.text.size(), kMaxGameOutputBytes);
  EXPECT_TRUE(game.overflowed);
  // Finishing before the deadline shows the end came from the exit, not from the output closing.
  EXPECT_LT(std::chrono::steady_clock::now(), until);
  // The process left behind is this test's to end.
  pid_t holder = 0;
  // Left at 0 if the pid file cannot be read, so nothing is killed.
  std::ifstream(holder_pid) >> holder;
  if (holder > 0) ::kill(holder, SIGKILL);
}

TEST(ResultsLock, OneRunAtATimeOnAResultsFile) {
  const Folder folder("results_lock");
  const std::string path = folder / "r.jsonl";
  std::string error;
  {
    // Step 1. A new file, made and held; no one else gets it, new or not.
    ResultsLock first;
    // true asks for a new file: created and locked.
    ASSERT_EQ(first.Take(path, true, error), ResultsLock::Outcome::kLocked) << error;
    EXPECT_TRUE(fs::exists(path));
    ResultsLock second;
    // While `first` holds the lock, taking it fails as in use, whether resuming or asking for a
    // new file.
    EXPECT_EQ(second.Take(path, false, error), ResultsLock::Outcome::kInUse);
    EXPECT_EQ(second.Take(path, true, error), ResultsLock::Outcome::kInUse);
  }
  // Step 2. Let go: an existing file can be resumed, not made anew.
  ResultsLock again;
  // `first` let go at the end of its scope; a new-file request now meets the existing file.
  EXPECT_EQ(ResultsLock().Take(path, true, error), ResultsLock::Outcome::kExists);
  // Resuming the existing file (false) now succeeds.
  EXPECT_EQ(again.Take(path, false, error), ResultsLock::Outcome::kLocked) << error;
  // Step 3. A file that cannot be opened is said so.
  EXPECT_EQ(ResultsLock().Take(folder / "no/such/r.jsonl", true, error),
            ResultsLock::Outcome::kFailed);
  EXPECT_NE(error.find("cannot open " + folder / "no/such/r.jsonl"), std::string::npos) << error;
  // InUse's message names the file and says another run holds it.
  EXPECT_NE(InUse(path).find(path + " is in use by another run"), std::string::npos);
}

}  // namespace
}  // namespace tournament
