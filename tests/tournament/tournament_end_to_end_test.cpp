// curling-tournament as a user runs it: paired games kept line by line and
// replayable alone, failures that lose games but not the run, runs stopped
// and resumed, the sequential test, shards merged into one table, and bad
// usage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "process/isolation.h"
#include "record/match_record.h"
#include "seeds/secret.h"
#include "seeds/secret_handover.h"
#include "tests/tournament/tournament_runs.h"
#include "tournament/records_folder.h"
#include "tournament/schedule.h"
#include "tournament/stats.h"

namespace {

using namespace tournament_tests;
namespace fs = std::filesystem;

// A run's results lines as a file before format 4 held them: of `format`,
// each game with its pair's public seed in place of its secret.
std::vector<nlohmann::json> PublicSeeds(std::vector<nlohmann::json> lines, int format) {
  lines.front()["format"] = format;
  const uint64_t seed = lines.front()["options"]["seed"];
  for (auto& line : lines) {
    if (line["type"] != "game") continue;
    line.erase("secret");
    line["seed"] = tournament::GameSeed(seed, line["pairing"], line["pair"]);
  }
  return lines;
}

void WriteLines(const std::string& path, const std::vector<nlohmann::json>& lines) {
  std::ofstream out(path);
  for (const auto& line : lines) out << line.dump() << "\n";
}

// The seed a run keeps in its results file's header, as --seed takes it.
std::string StoredSeed(const std::string& results) {
  return std::to_string(Lines(results).front()["options"]["seed"].get<uint64_t>());
}

TEST(Tournament, PlaysPairsKeepsEveryGameAndEachReplaysAlone) {
  const Folder folder("tournament_pairs");
  const packet::Finished run = Tournament(
      {"good=" + kMock + " good", "hitter=" + kMock + " hitter", "--games", "5", "--ends", "2",
       "--concurrency", "2", "--results", folder / "r.jsonl", "--records", folder / "records"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("good vs hitter"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Games: 6 of 6"), std::string::npos) << run.out;

  // The file: the header, six games (five rounded up to three pairs), the table.
  const std::vector<nlohmann::json> lines = Lines(folder / "r.jsonl");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines.front()["type"], "tournament");
  EXPECT_EQ(lines.front()["schedule"]["games"], 6);
  EXPECT_EQ(lines.back()["type"], "table");
  EXPECT_EQ(lines.back()["pairings"][0]["games"], 6);
  const std::vector<nlohmann::json> games = Games(lines);
  ASSERT_EQ(games.size(), 6u);
  std::map<int, std::vector<nlohmann::json>> pairs;
  for (const auto& g : games) pairs[g["pair"]].push_back(g);
  for (const auto& [pair, legs] : pairs) {
    ASSERT_EQ(legs.size(), 2u) << pair;
    EXPECT_EQ(legs[0]["secret"], legs[1]["secret"]) << pair;
    EXPECT_EQ(legs[0]["A"], legs[1]["B"]) << pair;
  }
  // Six records, and the mark that says whose they are.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path / "records"), {}), 7);
  EXPECT_TRUE(fs::is_regular_file(folder.path / "records" / tournament::kRunMarkName));

  // Players run isolated where the machine allows it: every game says
  // whether they were, the table counts them, and a run with games not
  // isolated warns once that its results are unprotected.
  const bool isolated = process::IsolationProblem().empty();
  for (const auto& g : games) EXPECT_EQ(g["isolated"], isolated) << g.dump();
  EXPECT_EQ(lines.back()["games_isolated"], isolated ? 6 : 0);
  const std::string warning =
      "these results are unprotected: in 6 of 6 games the players were "
      "not isolated, and a hostile player could tamper with them\n";
  EXPECT_EQ(run.err.find(warning) != std::string::npos, !isolated) << run.err;
  EXPECT_EQ(run.err.find(warning), run.err.rfind(warning)) << run.err;

  // Any game replays alone from its secret, handed over as the run hands it.
  for (const auto& g : games) {
    const auto command = [&](const nlohmann::json& name) {
      return kMock + (name == "good" ? " good" : " hitter");
    };
    const packet::Finished alone = packet::Run(
        {kMatch, "--ends", "2", "--json", "--quiet", "-a", command(g["A"]), "-b", command(g["B"])},
        {}, {{seeds::kSecretVariable, g["secret"]}});
    const nlohmann::json result = nlohmann::json::parse(alone.out);
    EXPECT_EQ(result["points"], g["points"]) << g.dump();
  }
}

// The secret of a game's record, and its shots' seeds by (end, shot): read
// back, which checks each seed against the secret.
std::pair<std::string, std::map<std::pair<int, int>, uint32_t>> SeedsOfRecord(
    const std::string& path) {
  const std::vector<nlohmann::json> lines = Lines(path);
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const auto& line : lines) texts.push_back(line.dump());
  const record::MatchRecord record = record::ReadRecord(texts);
  EXPECT_TRUE(record.secret.has_value()) << path;
  std::map<std::pair<int, int>, uint32_t> seeds_by_shot;
  for (const auto& line : lines) {
    if (line["type"] != "secret") continue;
    for (size_t i = 0; i < record.shots.size(); ++i)
      seeds_by_shot[{record.shots[i].end, record.shots[i].shot}] = line["seeds"][i];
  }
  return {record.secret ? seeds::Hex(*record.secret) : "", seeds_by_shot};
}

TEST(Tournament, PairedLegsShareTheirSecretWhichNoPlayerSeesWhileTheyPlay) {
  const Folder folder("tournament_secrets");
  const std::string found = folder / "found";
  const packet::Finished run =
      Tournament({"snoop=" + kMock + " snoop " + (folder / "no-record") + " " + found,
                  "good=" + kMock + " good", "--games", "4", "--ends", "2", "--concurrency", "2",
                  "--isolation", "off", "--results", folder / "r.jsonl", "--records",
                  folder / "records", "--quiet", "--seed", "9876543210123"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Step 1. Each game's secret, its pair's under the seed the run drew and
  // kept in its results file's header, in its record too.
  const std::vector<nlohmann::json> lines = Lines(folder / "r.jsonl");
  ASSERT_TRUE(lines.front()["options"]["seed"].is_number_unsigned()) << lines.front().dump();
  const uint64_t run_seed = lines.front()["options"]["seed"];
  const std::vector<nlohmann::json> games = Games(lines);
  ASSERT_EQ(games.size(), 4u);
  std::map<int, std::vector<std::map<std::pair<int, int>, uint32_t>>> seeds_of_pair;
  for (const auto& g : games) {
    const int pair = g["pair"], leg = g["leg"];
    EXPECT_EQ(g["secret"], seeds::Hex(tournament::GameSecret(run_seed, 0, pair)));
    const auto [secret, seeds_by_shot] = SeedsOfRecord(
        folder / ("records/game-0-" + std::to_string(pair) + "-" + std::to_string(leg) + ".jsonl"));
    EXPECT_EQ(secret, g["secret"]) << g.dump();
    EXPECT_GE(seeds_by_shot.size(), 32u) << g.dump();
    seeds_of_pair[pair].push_back(seeds_by_shot);
  }
  // Step 2. The legs of a pair: the same seed for each shot both played.
  for (const auto& [pair, legs] : seeds_of_pair) {
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_NE(legs[0], seeds_of_pair.at(1 - pair)[0]) << pair;
    int common = 0;
    for (const auto& [shot, seed] : legs[0]) {
      if (!legs[1].contains(shot)) continue;
      EXPECT_EQ(legs[1].at(shot), seed) << pair;
      ++common;
    }
    EXPECT_GE(common, 32) << pair;
  }
  // Step 3. What the snooping player found in its four games, its
  // environment and its referee's, and its referee's command line: no
  // secret, no seed.
  const std::string text = Read(found);
  EXPECT_NE(text.find("--game-number"), std::string::npos) << text;
  EXPECT_EQ(text.find("--seed"), std::string::npos) << text;
  EXPECT_EQ(text.find("9876543210123"), std::string::npos) << text;
  for (const auto& g : games)
    EXPECT_EQ(text.find(g["secret"].get<std::string>()), std::string::npos);
}

TEST(Tournament, MixedDoublesIsPassedToEveryGameAndNeverMixesWithTheStandardGame) {
  const Folder folder("tournament_mixed_doubles");
  const std::string mixed = folder / "mixed.jsonl";
  const std::vector<std::string> players = {kDraw, kRandom, kPlayer};
  // Step 1. A round robin under mixed doubles: eight ends by default, every
  // game's record of these rules; the bundled player, which plays only the
  // standard game, loses each of its games with "unsupported rules".
  // One seed for every run, so that runs differ only where this test says.
  // The bundled player fails every game before its first shot: the run
  // plays on regardless.
  std::vector<std::string> args = players;
  args.insert(args.end(), {"--rules", "mixed-doubles", "--games", "2", "--seed", "3", "--results",
                           mixed, "--records", folder / "records", "--quiet", "--keep-going"});
  const packet::Finished run = Tournament(args);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<nlohmann::json> lines = Lines(mixed);
  EXPECT_EQ(lines.front()["format"], 5);
  EXPECT_EQ(lines.front()["options"]["rules"], "mixed-doubles");
  EXPECT_EQ(lines.front()["options"]["ends"], 8);
  const std::vector<nlohmann::json> games = Games(lines);
  ASSERT_EQ(games.size(), 6u);
  for (const auto& g : games) {
    const bool bundled = g["A"] == "curling-player" || g["B"] == "curling-player";
    if (bundled) {
      EXPECT_EQ(g["reason"], "unsupported rules") << g.dump();
      EXPECT_EQ(g[g["failed"].get<std::string>()], "curling-player") << g.dump();
    } else {
      EXPECT_TRUE(g["reason"] == "score" || g["reason"] == "draw") << g.dump();
      EXPECT_GE(g["points"]["A"].size(), 8u) << g.dump();
    }
  }
  for (const auto& record : fs::directory_iterator(folder.path / "records")) {
    if (record.path().filename() == tournament::kRunMarkName) continue;
    EXPECT_EQ(Lines(record.path()).front()["options"]["rules"], "mixed-doubles") << record.path();
  }

  // Step 2. The same players and options under the standard game are
  // another tournament: not resumed into the file, not merged with it.
  args = players;
  args.insert(args.end(), {"--ends", "8", "--games", "2", "--seed", "3", "--quiet", "--results"});
  std::vector<std::string> resume = args;
  resume.insert(resume.end(), {mixed, "--resume"});
  const packet::Finished resumed = Tournament(resume);
  EXPECT_EQ(resumed.exit_code, 2);
  EXPECT_NE(resumed.err.find("--rules differs: the file has \"mixed-doubles\""), std::string::npos)
      << resumed.err;
  const std::string standard = folder / "standard.jsonl";
  args.push_back(standard);
  ASSERT_EQ(Tournament(args).exit_code, 0);
  const packet::Finished merged = Tournament({"merge", standard, mixed});
  EXPECT_EQ(merged.exit_code, 2);
  EXPECT_NE(merged.err.find("--rules differs"), std::string::npos) << merged.err;

  // Step 3. A results file of format 1, from before rule sets, is of the
  // standard game: it merges with a file of the standard game of its time
  // (format 3); both played their pairs from public seeds, so neither
  // merges with a run of this version.
  std::vector<nlohmann::json> old = PublicSeeds(Lines(standard), 1);
  old.front()["options"].erase("rules");
  const std::string format_1 = folder / "format-1.jsonl";
  const std::string format_3 = folder / "format-3.jsonl";
  WriteLines(format_1, old);
  WriteLines(format_3, PublicSeeds(Lines(standard), 3));
  const packet::Finished old_merged = Tournament({"merge", format_1, format_3});
  EXPECT_EQ(old_merged.exit_code, 0) << old_merged.err;
  const packet::Finished mixed_ages = Tournament({"merge", format_1, standard});
  EXPECT_EQ(mixed_ages.exit_code, 2);
  EXPECT_NE(mixed_ages.err.find("the pairs' shot seeds differ: the file's games have secret "
                                "ones, " +
                                format_1 + "'s public ones (results format 3 or older)"),
            std::string::npos)
      << mixed_ages.err;
}

TEST(Tournament, AFailingPlayerLosesItsGamesButNotTheRun) {
  const Folder folder("tournament_failure");
  // It exits after its third stone: it played, and lost.
  const packet::Finished run =
      Tournament({"crasher=" + kMock + " exit_midway", kMock + " good", "--games", "2", "--ends",
                  "1", "--results", folder / "r.jsonl", "--json"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const nlohmann::json table = nlohmann::json::parse(run.out);
  const nlohmann::json& row = table["pairings"][0];
  EXPECT_EQ(row["losses"], 2);
  EXPECT_EQ(row["elo"], "-inf");  // a score of 0 is -inf Elo, written as the tables write it
  EXPECT_EQ(row["failures"]["crash by crasher"], 2);
  for (const auto& g : Games(Lines(folder / "r.jsonl"))) EXPECT_EQ(g["reason"], "crash");
}

// Every game's record names its players as the tournament does, and each
// line a player writes to its standard error comes out whole, labelled with
// its game and name, however the two games at once interleave.
TEST(Tournament, NamesReachEveryRecordAndPlayersStandardErrorIsLabelled) {
  const Folder folder("tournament_names");
  const packet::Finished run =
      Tournament({"chatter=" + kMock + " chatty", kMock + " good", "--games", "2", "--ends", "1",
                  "--concurrency", "2", "--results", folder / "r.jsonl", "--records",
                  folder / "records", "--quiet"});
  ASSERT_EQ(run.exit_code, 0) << run.err.substr(0, 2000);
  // Step 1. The records: names beside the command lines; the stones the
  // chatter threw in game 1 (leg 0, as A) and game 2 (leg 1, as B).
  std::array<int, 2> thrown{};
  for (int leg = 0; leg < 2; ++leg) {
    const std::vector<nlohmann::json> record =
        Lines((folder.path / "records" / ("game-0-0-" + std::to_string(leg) + ".jsonl")).string());
    const nlohmann::json& match = record.front();
    const std::string chatter = leg == 0 ? "A" : "B", other = leg == 0 ? "B" : "A";
    EXPECT_EQ(match["format"], 5);
    EXPECT_EQ(match["names"][chatter], "chatter") << match.dump();
    EXPECT_EQ(match["names"][other], "mock_player") << match.dump();
    EXPECT_EQ(match["players"][chatter], kMock + " chatty") << match.dump();
    for (const auto& line : record)
      thrown[leg] += line["type"] == "shot" && line["team"] == chatter;
  }
  // Step 2. Standard error: the chatty player's lines of each game, whole
  // and in order; no label anywhere but at the start of a line.
  for (const std::string game : {"1", "2"}) {
    std::vector<std::string> lines;
    std::istringstream in(run.err);
    const std::string label = "[game " + game + " chatter] ";
    for (std::string line; std::getline(in, line);) {
      ASSERT_TRUE(line.find("[game ") == std::string::npos || line.rfind("[game ", 0) == 0)
          << line.substr(0, 200);
      if (line.rfind(label, 0) == 0) lines.push_back(line.substr(label.size()));
    }
    // Its flood of 2 MiB stops at the 1 MiB relayed for a player's game;
    // the rest, its last shots and "bye" among it, is counted.
    ASSERT_GT(lines.size(), 4u) << game;
    EXPECT_GT(thrown[game == "1" ? 0 : 1], 0);
    EXPECT_EQ(lines.front(), "ready");
    EXPECT_EQ(lines[2], std::string(2048, 'x') + " [cut: longer than 2048 bytes]");
    const auto floods = std::count(lines.begin(), lines.end(), std::string(1023, 'f'));
    EXPECT_GT(floods, 900);
    EXPECT_LT(floods, 1024);
    EXPECT_EQ(lines[lines.size() - 2], std::string(1023, 'f'));
    EXPECT_NE(lines.back().find("more bytes of standard error dropped"), std::string::npos)
        << lines.back();
  }
}

// A suite: pair k plays situation k mod N, both legs; the suite is part of
// the run's identity, so a resume or a merge with another suite is refused.
TEST(Tournament, ASuitePlaysEachSituationOnceASeatAndBelongsToTheRunsIdentity) {
  const Folder folder("tournament_suite");
  nlohmann::json stones = nlohmann::json::array();
  for (int i = 0; i < 16; ++i) stones.push_back({0, 0});
  stones[0] = {2.375, 4.875};
  const auto situation = [&](const char* name, int a, int b, int shot) {
    return nlohmann::json{{"name", name},  {"rules", "standard"},
                          {"end", 1},      {"score", {{"A", a}, {"B", b}}},
                          {"hammer", "B"}, {"clock_ms", {{"A", 20000}, {"B", 20000}}},
                          {"shot", shot},  {"stones", stones}}
        .dump();
  };
  const std::string suite = folder / "suite.jsonl";
  std::ofstream(suite) << situation("first", 3, 1, 10) << "\n"
                       << situation("second", 0, 2, 14) << "\n";
  const std::vector<std::string> players = {"good=" + kMock + " good",
                                            "hitter=" + kMock + " hitter"};
  const auto run_with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = players;
    args.insert(args.end(),
                {"--games", "6", "--ends", "2", "--suite", suite, "--seed", "4", "--quiet"});
    args.insert(args.end(), more.begin(), more.end());
    return Tournament(args);
  };
  // Step 1. The dry run names the suite.
  const packet::Finished dry = run_with({"--dry-run"});
  ASSERT_EQ(dry.exit_code, 0) << dry.err;
  EXPECT_NE(dry.out.find("from the 2 situations of the suite suite.jsonl (fnv1a64:"),
            std::string::npos)
      << dry.out;
  // Step 2. Three pairs: situations 0, 1, 0, each game from its pair's.
  const packet::Finished run =
      run_with({"--results", folder / "r.jsonl", "--records", folder / "records"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::vector<nlohmann::json> lines = Lines(folder / "r.jsonl");
  EXPECT_EQ(lines.front()["format"], 5);
  EXPECT_EQ(lines.front()["options"]["suite"]["file"], "suite.jsonl");
  EXPECT_EQ(lines.front()["options"]["suite"]["situations"], 2);
  const std::vector<nlohmann::json> games = Games(lines);
  ASSERT_EQ(games.size(), 6u);
  const char* names[] = {"first", "second"};
  for (const auto& g : games) {
    const int pair = g["pair"];
    const std::string record =
        (folder.path / "records" /
         ("game-0-" + std::to_string(pair) + "-" + std::to_string(g["leg"].get<int>()) + ".jsonl"))
            .string();
    const nlohmann::json match = Lines(record).front();
    EXPECT_EQ(match["start"]["name"], names[pair % 2]) << g.dump();
    const int start_a = pair % 2 == 0 ? 3 : 0;
    const int start_b = pair % 2 == 0 ? 1 : 2;
    EXPECT_EQ(g.value("start_score", nlohmann::json{{"A", 0}, {"B", 0}}),
              (nlohmann::json{{"A", start_a}, {"B", start_b}}))
        << g.dump();
    EXPECT_EQ(g["points"]["A"].size(), 1u) << g.dump();  // the last end alone
  }
  // Step 3. Another suite at the same path: no resume, no merge.
  const std::string before = lines.front()["options"]["suite"]["hash"];
  std::ofstream(suite) << situation("first", 3, 1, 11) << "\n"
                       << situation("second", 0, 2, 14) << "\n";
  const packet::Finished resumed = run_with({"--results", folder / "r.jsonl", "--resume"});
  EXPECT_EQ(resumed.exit_code, 2);
  EXPECT_NE(resumed.err.find("--suite differs: the file has"), std::string::npos) << resumed.err;
  const packet::Finished other = run_with({"--results", folder / "other.jsonl"});
  ASSERT_EQ(other.exit_code, 0) << other.err;
  EXPECT_NE(Lines(folder / "other.jsonl").front()["options"]["suite"]["hash"], before);
  const packet::Finished merged =
      Tournament({"merge", folder / "r.jsonl", folder / "other.jsonl", "--quiet"});
  EXPECT_EQ(merged.exit_code, 2);
  EXPECT_NE(merged.err.find("--suite differs"), std::string::npos) << merged.err;
  // Nor do the games of two suites make one rating list.
  const packet::Finished rated =
      Tournament({"ratings", folder / "r.jsonl", folder / "other.jsonl"});
  EXPECT_NE(rated.exit_code, 0);
  EXPECT_NE(rated.err.find("is of another game"), std::string::npos) << rated.err;
}

TEST(Tournament, AGauntletOfTheBundledPlayerAgainstTwoBaselinesEndsWithATableAndNoFailure) {
  const Folder folder("tournament_gauntlet");
  const packet::Finished run =
      Tournament({kPlayer, kDraw, kRandom, "--gauntlet", "--games", "4", "--ends", "2", "--results",
                  folder / "r.jsonl", "--json"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const nlohmann::json table = nlohmann::json::parse(run.out);
  ASSERT_EQ(table["pairings"].size(), 2u);
  EXPECT_EQ(table["pairings"][0]["second"], "baseline-draw");
  EXPECT_EQ(table["pairings"][1]["second"], "baseline-random");
  for (const auto& row : table["pairings"]) {
    EXPECT_EQ(row["first"], "curling-player");
    EXPECT_EQ(row["games"], 4) << row.dump();
    EXPECT_TRUE(row["failures"].empty()) << row.dump();
  }
  for (const auto& g : Games(Lines(folder / "r.jsonl")))
    EXPECT_TRUE(g["reason"] == "score" || g["reason"] == "draw") << g.dump();
}

TEST(Tournament, GamesLeftWithoutAResultFailTheRun) {
  // A player that can run twice: the run's check that it starts, then its
  // first game; after it curling-match refuses the program, so those games
  // have no result.
  const Folder folder("tournament_unplayed");
  const std::string once = folder / "once.sh";
  std::ofstream(once) << "#!/bin/sh\n[ -e \"$0.ran\" ] && chmod -x \"$0\"\ntouch \"$0.ran\"\nexec "
                      << kMock << " good\n";
  fs::permissions(once, fs::perms::owner_all);
  // As they are: an isolated player could neither read nor change the script.
  const packet::Finished run =
      Tournament({"once=" + once, kMock + " good", "--games", "4", "--ends", "1", "--concurrency",
                  "1", "--results", folder / "r.jsonl", "--isolation", "off"});
  EXPECT_EQ(run.exit_code, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("Games: 1 of 4, 3 without a result: --resume plays them again"),
            std::string::npos)
      << run.out;
  EXPECT_NE(Lines(folder / "r.jsonl").back()["type"], "table");
}

TEST(Tournament, AStoppedRunKeepsItsGamesAndResumeCompletesIt) {
  const Folder folder("tournament_resume");
  const std::string results = folder / "r.jsonl";
  // Step 1. Stopped by SIGINT while games are played.
  const pid_t pid = StartTournament(
      {kPlayer, kMock + " good", "--games", "8", "--concurrency", "1", "--results", results},
      folder / "out");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Games(Lines(results)).size() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  const std::vector<nlohmann::json> stopped = Lines(results);
  const size_t kept = Games(stopped).size();
  EXPECT_GE(kept, 2u);
  EXPECT_LT(kept, 8u);
  EXPECT_NE(stopped.back()["type"], "table");

  // Step 2. A torn last line, as a run killed mid-write leaves it.
  std::ofstream(results, std::ios::app) << "{\"type\":\"game\",\"pair";

  // Step 3. What is refused before any game starts.
  const packet::Finished again =
      Tournament({kPlayer, kMock + " good", "--games", "8", "--results", results});
  EXPECT_EQ(again.exit_code, 2);
  EXPECT_NE(again.err.find("--resume"), std::string::npos) << again.err;
  const packet::Finished other = Tournament(
      {kPlayer, kMock + " good", "--games", "8", "--seed", "2", "--results", results, "--resume"});
  EXPECT_EQ(other.exit_code, 2);
  EXPECT_NE(other.err.find("--seed differs"), std::string::npos) << other.err;

  // Step 4. Resumed: only the missing games, none twice.
  const packet::Finished resumed =
      Tournament({kPlayer, kMock + " good", "--games", "8", "--concurrency", "2", "--results",
                  results, "--resume", "--quiet"});
  ASSERT_EQ(resumed.exit_code, 0) << resumed.err;
  EXPECT_NE(resumed.err.find("dropped the torn last line"), std::string::npos) << resumed.err;
  const std::vector<nlohmann::json> lines = Lines(results);
  std::set<std::tuple<int, int, int>> keys;
  for (const auto& g : Games(lines))
    keys.insert({g["pairing"].get<int>(), g["pair"].get<int>(), g["leg"].get<int>()});
  EXPECT_EQ(Games(lines).size(), 8u);
  EXPECT_EQ(keys.size(), 8u);
  EXPECT_EQ(lines.back()["type"], "table");
  EXPECT_EQ(lines.back()["pairings"][0]["games"], 8);

  // Step 5. The same table as the same tournament played without a stop:
  // the run resumed played its other games from the seed the stopped run
  // drew and kept.
  const packet::Finished whole =
      Tournament({kPlayer, kMock + " good", "--games", "8", "--seed", StoredSeed(results),
                  "--results", folder / "whole.jsonl", "--quiet"});
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  EXPECT_EQ(Untimed(lines.back()), Untimed(Lines(folder / "whole.jsonl").back()));
  EXPECT_EQ(Untimed(resumed.out), Untimed(whole.out));
}

TEST(Tournament, ARunGrowsByItsMissingPairsAndKeepsItsFirstGames) {
  const Folder folder("tournament_grow");
  const std::string results = folder / "r.jsonl", tested = folder / "sprt.jsonl";
  const std::vector<std::string> players = {kPlayer, kMock + " good"};
  const auto run = [&](const std::string& file, std::vector<std::string> args) {
    args.insert(args.begin(), players.begin(), players.end());
    args.insert(args.end(), {"--results", file, "--quiet"});
    return Tournament(args);
  };
  // Step 1. Four games, then eight: the first four stay as they were.
  ASSERT_EQ(run(results, {"--games", "4"}).exit_code, 0);
  const std::vector<nlohmann::json> first = Games(Lines(results));
  const packet::Finished grown = run(results, {"--games", "8", "--resume"});
  ASSERT_EQ(grown.exit_code, 0) << grown.err;
  EXPECT_NE(grown.err.find("grows from 4 to 8 games a pairing"), std::string::npos) << grown.err;
  const std::vector<nlohmann::json> lines = Lines(results);
  EXPECT_EQ(lines.front()["options"]["games"], 8);
  std::set<std::tuple<int, int, int>> keys;
  for (const auto& g : Games(lines))
    keys.insert({g["pairing"].get<int>(), g["pair"].get<int>(), g["leg"].get<int>()});
  EXPECT_EQ(keys.size(), 8u);
  EXPECT_EQ(Games(lines).size(), 8u);
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(Games(lines)[i], first[i]) << i;
  // Step 2. The same table as eight games played at once from the seed the
  // first run drew: the secrets of the later pairs do not depend on when
  // they were asked for.
  const packet::Finished whole =
      run(folder / "whole.jsonl", {"--games", "8", "--seed", StoredSeed(results)});
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  EXPECT_EQ(Untimed(lines.back()), Untimed(Lines(folder / "whole.jsonl").back()));
  // Step 3. Refused: a run that would shrink, and a sequential test.
  const packet::Finished shrink = run(results, {"--games", "2", "--resume"});
  EXPECT_EQ(shrink.exit_code, 2);
  EXPECT_NE(shrink.err.find("does not shrink"), std::string::npos) << shrink.err;
  ASSERT_EQ(run(tested, {"--games", "4", "--sprt", "elo0=0,elo1=50"}).exit_code, 0);
  const packet::Finished sprt =
      run(tested, {"--games", "8", "--sprt", "elo0=0,elo1=50", "--resume"});
  EXPECT_EQ(sprt.exit_code, 2);
  EXPECT_NE(sprt.err.find("cannot grow"), std::string::npos) << sprt.err;
  EXPECT_EQ(Games(Lines(tested)).size(), 4u);
}

TEST(Tournament, TheSequentialTestStopsAtTheSamePairWhateverTheConcurrency) {
  const Folder folder("tournament_sprt");
  nlohmann::json sprt[2];
  for (int k = 0; k < 2; ++k) {
    const std::string results = folder / ("r" + std::to_string(k) + ".jsonl");
    const packet::Finished run =
        Tournament({"good=" + kMock + " good", "hitter=" + kMock + " hitter", "--games", "200",
                    "--ends", "1", "--sprt", "elo0=0,elo1=50", "--concurrency", k == 0 ? "1" : "3",
                    "--seed", "9", "--results", results, "--json"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    sprt[k] = nlohmann::json::parse(run.out)["sprt"];
    EXPECT_NE(sprt[k]["decision"], "none") << sprt[k].dump();
    EXPECT_LT(Games(Lines(results)).size(), 200u);
  }
  EXPECT_EQ(sprt[0], sprt[1]);
}

// The games of a results file by (pairing, pair, leg), without the thinking
// times, which no two runs share.
std::map<std::tuple<int, int, int>, nlohmann::json> GamesByKey(const std::string& path) {
  std::map<std::tuple<int, int, int>, nlohmann::json> games;
  for (nlohmann::json g : Games(Lines(path))) {
    g.erase("time_ms");
    games[{g["pairing"].get<int>(), g["pair"].get<int>(), g["leg"].get<int>()}] = g;
  }
  return games;
}

TEST(Tournament, ShardsMergeIntoTheWholeRunGameForGame) {
  const Folder folder("tournament_shards");
  // Three players, three pairings of three pairs: pair indices 0 to 8.
  const std::vector<std::string> tournament = {"good=" + kMock + " good",
                                               "hitter=" + kMock + " hitter",
                                               "other=" + kMock + " good",
                                               "--games",
                                               "6",
                                               "--ends",
                                               "1",
                                               "--seed",
                                               "11"};
  const auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = tournament;
    args.insert(args.end(), extra.begin(), extra.end());
    return Tournament(args);
  };
  const auto merge = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "merge");
    return Tournament(args);
  };

  // Step 1. The whole run, and the same tournament in four shards.
  const packet::Finished whole = run({"--results", folder / "whole.jsonl"});
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  std::vector<std::string> shards;
  for (int i = 0; i < 4; ++i) {
    shards.push_back(folder / ("shard-" + std::to_string(i) + ".jsonl"));
    const std::string shard = std::to_string(i) + "/4";
    const packet::Finished part = run({"--shard", shard, "--results", shards.back()});
    ASSERT_EQ(part.exit_code, 0) << part.err;
    EXPECT_NE(part.out.find(" in shard " + shard), std::string::npos) << part.out;
    const std::vector<nlohmann::json> lines = Lines(shards.back());
    EXPECT_EQ(lines.front()["shard"], (nlohmann::json{{"index", i}, {"count", 4}}));
    EXPECT_EQ(lines.back()["type"], "table");
    for (const auto& g : Games(lines))  // pair index = pair * 3 pairings + pairing
      EXPECT_EQ((g["pair"].get<int>() * 3 + g["pairing"].get<int>()) % 4, i) << g.dump();
  }

  // Step 2. Merged: the same games, the same table, text and JSON.
  std::vector<std::string> args = shards;
  args.insert(args.end(), {"--results", folder / "merged.jsonl"});
  const packet::Finished merged = merge(args);
  ASSERT_EQ(merged.exit_code, 0) << merged.err;
  EXPECT_EQ(merged.err, "");
  EXPECT_EQ(Untimed(merged.out), Untimed(whole.out));
  EXPECT_NE(merged.out.find("Games: 18 of 18\n"), std::string::npos) << merged.out;
  EXPECT_EQ(GamesByKey(folder / "merged.jsonl"), GamesByKey(folder / "whole.jsonl"));
  EXPECT_EQ(GamesByKey(folder / "merged.jsonl").size(), 18u);
  std::vector<std::string> as_json = shards;
  as_json.push_back("--json");
  const nlohmann::json table = nlohmann::json::parse(merge(as_json).out);
  EXPECT_EQ(Untimed(table), Untimed(Lines(folder / "whole.jsonl").back()));
  EXPECT_EQ(table["players"].size(), 3u);

  // Step 3. A shard given twice counts once; a shard left out is named.
  const packet::Finished partial = merge({shards[0], shards[1], shards[3], shards[1]});
  ASSERT_EQ(partial.exit_code, 0) << partial.err;
  EXPECT_NE(partial.err.find("4 games found twice count once"), std::string::npos) << partial.err;
  EXPECT_NE(partial.err.find("4 of 18 games are missing, in the pairs 2, 6 of the schedule: run "
                             "(or --resume) shard 2/4"),
            std::string::npos)
      << partial.err;
  EXPECT_NE(partial.out.find("Games: 14 of 18\n"), std::string::npos) << partial.out;

  // Step 4. Files of another tournament are refused, saying what differs.
  nlohmann::json header = Lines(shards[2]).front();
  header["options"]["seed"] = 12;
  std::ofstream(folder / "other.jsonl") << header.dump() << "\n";
  const packet::Finished other = merge({shards[0], folder / "other.jsonl"});
  EXPECT_EQ(other.exit_code, 2);
  EXPECT_NE(other.err.find("other.jsonl is another tournament than " + shards[0] +
                           ": --seed differs: the file has 12, " + shards[0] + " 11"),
            std::string::npos)
      << other.err;
  EXPECT_EQ(other.out, "");

  // Step 5. A shard's file resumes only as that shard.
  const packet::Finished wrong = run({"--shard", "2/4", "--results", shards[1], "--resume"});
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_NE(wrong.err.find("holds shard 1/4, this run shard 2/4"), std::string::npos) << wrong.err;
}

TEST(Tournament, AMergeReportsTheLlrOverEveryCompletePairAndDecidesNothing) {
  const Folder folder("tournament_merge_sprt");
  // Every other pair only (shard 0/2): a test in schedule order would stop
  // counting at the first missing pair.
  const std::string results = folder / "shard-0.jsonl";
  const packet::Finished shard =
      Tournament({"good=" + kMock + " good", "hitter=" + kMock + " hitter", "--games", "120",
                  "--ends", "1", "--shard", "0/2", "--seed", "1", "--results", results, "--quiet"});
  ASSERT_EQ(shard.exit_code, 0) << shard.err;
  const packet::Finished merged =
      Tournament({"merge", results, "--sprt", "elo0=0,elo1=50", "--json"});
  ASSERT_EQ(merged.exit_code, 0) << merged.err;
  const nlohmann::json table = nlohmann::json::parse(merged.out);
  const nlohmann::json& counts = table["pairings"][0]["pentanomial"];
  tournament::stats::Pentanomial pairs;
  for (size_t k = 0; k < 5; ++k) pairs.counts[k] = counts[k].get<int64_t>();
  ASSERT_EQ(pairs.Pairs(), 30);
  const tournament::stats::SprtResult expected =
      tournament::stats::Sprt(pairs, {0.0, 50.0, 0.05, 0.05});
  // Past the bound that would stop a run, and still no decision.
  EXPECT_GE(expected.llr, expected.upper_bound);
  EXPECT_DOUBLE_EQ(table["sprt"]["llr"].get<double>(), expected.llr);
  EXPECT_EQ(table["sprt"]["decision"], "none");
  const packet::Finished text = Tournament({"merge", results, "--sprt", "elo0=0,elo1=50"});
  EXPECT_FALSE(table["sprt"]["in_order"]);
  EXPECT_NE(text.out.find("SPRT (elo0=0, elo1=50, alpha 0.05, beta 0.05): LLR "), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("above H1's bound, but a merge decides nothing"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("Games: 60 of 120, SPRT (elo0=0, elo1=50, alpha 0.05, beta 0.05): a "
                          "merge decides nothing\n"),
            std::string::npos)
      << text.out;
}

TEST(Tournament, BadUsageExitsTwoBeforeAnyGame) {
  const Folder folder("tournament_usage");
  const std::string good = kMock + " good";
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{good}, "at least two players"},
      {{good, "/no/such/player"}, "/no/such/player: no such program"},
      {{good, good, "--games", "0"}, "--games"},
      {{good, good, "--concurrency", "0"}, "--concurrency"},
      {{good, good, good, "--sprt", "elo0=0,elo1=10"}, "exactly two players"},
      {{good, good, "--sprt", "elo0=10,elo1=10"}, "--sprt"},
      {{good, good, "--sprt", "elo0=0,elo1=10,alpha=0.6"}, "--sprt"},
      {{good, good, "--sprt", "elo1=10"}, "elo0 and elo1"},
      {{good, good, "--sprt", "elo0=0,elo1=10", "--shard", "0/2"},
       "--sprt needs the games in order"},
      {{good, good, "--shard", "2/2"}, "--shard: '2/2' is not I/N"},
      {{good, good, "--shard", "0/2"}, "--shard needs --seed"},
      {{"merge", folder / "r.jsonl", "--games", "4"}, "--games is not for --merge"},
      {{"--merge", folder / "none.jsonl"}, "cannot read"},
  };
  for (const auto& [args, message] : cases) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--results", folder / "r.jsonl"});
    const packet::Finished f = Tournament(all);
    EXPECT_EQ(f.exit_code, 2) << message;
    EXPECT_NE(f.err.find(message), std::string::npos) << f.err;
    EXPECT_FALSE(fs::exists(folder / "r.jsonl")) << message;
  }
  // A device is no results file: resuming it must not read it for ever.
  const packet::Finished device = Tournament({good, good, "--resume", "--results", "/dev/null"});
  EXPECT_EQ(device.exit_code, 2);
  EXPECT_NE(device.err.find("not a regular file"), std::string::npos) << device.err;
  const packet::Finished nameless = Tournament({good, good, "--resume"});
  EXPECT_EQ(nameless.exit_code, 2);
  EXPECT_NE(nameless.err.find("--resume needs --results FILE"), std::string::npos) << nameless.err;
}

TEST(Tournament, RunsWithoutAResultsFileEachWriteANewOneAndSaySo) {
  const Folder folder("tournament_default_results");
  const std::string run = "cd '" + folder.path.string() + "' && '" + kTournament + "' --quiet " +
                          "--games 2 --ends 1 '" + kDraw + "' '" + kRandom + "'";
  const packet::Finished first = packet::Run({"/bin/sh", "-c", run + " && " + run}, {});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator(folder.path))
    made.push_back(entry.path().filename());
  std::sort(made.begin(), made.end());
  ASSERT_EQ(made.size(), 2u);
  for (const std::string& name : made) {
    EXPECT_TRUE(name.starts_with("tournament-") && name.ends_with(".jsonl")) << name;
    EXPECT_NE(first.err.find("results in " + name), std::string::npos) << first.err;
    EXPECT_EQ(Games(Lines(folder / name)).size(), 2u) << name;
  }
  // Without --seed, each run drew its own and kept it.
  EXPECT_NE(StoredSeed(folder / made[0]), StoredSeed(folder / made[1]));
}

}  // namespace
