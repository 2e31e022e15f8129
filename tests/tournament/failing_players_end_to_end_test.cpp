// Runs whose players fail: a player that cannot start or answer stops the
// run before any game; one that fails game after game before its first
// shot stops it while it runs; games not played are counted apart, in the
// table and in the ratings; and a run's records are its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/tournament/tournament_runs.h"

namespace {

using namespace tournament_tests;
namespace fs = std::filesystem;

const std::string kAi = AI_PATH;
const std::string kReport = REPORT_PATH;

// A script that an isolated player's own user can run too.
void Script(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

// The files of a folder and their bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = Read(entry.path().string());
  return files;
}

TEST(Preflight, APlayerThatCannotStartOrAnswerStopsTheRunBeforeAnyGame) {
  const Folder folder("preflight_refused");
  const std::string says = folder / "says.sh", hello = folder / "hello.sh";
  Script(says, "printf 'no licence here\\033[2J\\nsecond line\\n' >&2\nexit 3");
  Script(hello, "echo HELLO\nsleep 5");
  struct Case {
    std::string player;
    std::string message;  // the whole of what follows "player "
  };
  const Case cases[] = {
      // A mistyped option of the player's own: its usage error is quoted.
      {"ghost=" + kAi + " --move-tim 50",
       "ghost (" + kAi + " --move-tim 50): exited with status 2 before answering ISREADY: "},
      // What it writes on its standard error, escaped, each line.
      {"says=" + says,
       "says (" + says +
           "): exited with status 3 before answering ISREADY: no licence here\\x1B[2J | second "
           "line"},
      // Anything but READYOK is no answer.
      {"hello=" + hello, "hello (" + hello + "): answered \"HELLO"},
  };
  for (const Case& c : cases) {
    const packet::Finished run =
        Tournament({c.player, kDraw, "--games", "2", "--ends", "1", "--results", folder / "r.jsonl",
                    "--records", folder / "records"});
    EXPECT_EQ(run.exit_code, 2) << run.err;
    EXPECT_NE(run.err.find("player " + c.message), std::string::npos) << run.err;
    // Before any game: nothing written.
    EXPECT_FALSE(fs::exists(folder / "r.jsonl")) << c.player;
    EXPECT_FALSE(fs::exists(folder / "records")) << c.player;
    EXPECT_EQ(run.out, "") << c.player;
  }
  // The mistyped option's own complaint, from curling-ai itself.
  const packet::Finished ghost =
      Tournament({"ghost=" + kAi + " --move-tim 50", kDraw, "--results", folder / "r.jsonl"});
  const size_t said = ghost.err.find("before answering ISREADY: ");
  ASSERT_NE(said, std::string::npos) << ghost.err;
  EXPECT_NE(ghost.err.find("move-tim", said), std::string::npos) << ghost.err;
}

TEST(Preflight, ADryRunStartsNoPlayerAndARunStartsEachOnceBeforeItsGames) {
  const Folder folder("preflight_dry_run");
  const std::string counted = folder / "counted.sh", starts = folder / "starts";
  Script(counted, "echo started >> " + starts + "\nexec " + kDraw);
  const std::vector<std::string> args = {
      "counted=" + counted, kRandom, "--games",       "2", "--ends",    "1",
      "--isolation",        "off",   "--concurrency", "1", "--results", folder / "r.jsonl"};
  std::vector<std::string> dry = args;
  dry.push_back("--dry-run");
  const packet::Finished plan = Tournament(dry);
  EXPECT_EQ(plan.exit_code, 0) << plan.err;
  EXPECT_NE(plan.out.find("nothing played"), std::string::npos) << plan.out;
  EXPECT_FALSE(fs::exists(starts));
  const packet::Finished run = Tournament(args);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Read(starts), "started\nstarted\nstarted\n");  // the check, then two games
}

// A player that plays one way a start, in turn: `modes` of mock_player,
// the first at the run's check that it starts.
std::string Flaky(const Folder& folder, const std::vector<std::string>& modes) {
  std::string script = folder / "flaky.sh";
  const std::string count = folder / "count";
  std::string body = "n=$(cat " + count + " 2>/dev/null || echo 0)\necho $((n + 1)) > " + count +
                     "\ncase $((n % " + std::to_string(modes.size()) + ")) in\n";
  for (size_t m = 0; m < modes.size(); ++m)
    body += std::to_string(m) + ") exec " + kMock + " " + modes[m] + ";;\n";
  Script(script, body + "esac");
  return script;
}

TEST(FailingPlayer, FailuresBeforeItsFirstShotInARowStopTheRunUnlessToldToGoOn) {
  const Folder folder("failing_in_a_row");
  const std::string crasher = "crasher=" + kMock + " crash_on_go";
  struct Case {
    std::vector<std::string> options;
    int exit_code;
    size_t games;  // in the results file, one game at a time
  };
  const Case cases[] = {
      {{}, 1, 3},  // three by default
      {{"--max-failures", "2"}, 1, 2},
      {{"--keep-going", "--max-failures", "2"}, 0, 8},
  };
  for (const Case& c : cases) {
    const std::string results = folder / ("r" + std::to_string(c.games) + ".jsonl");
    std::vector<std::string> args = {crasher, kMock + " good", "--games", "8",         "--ends",
                                     "1",     "--concurrency", "1",       "--results", results};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const packet::Finished run = Tournament(args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    const std::vector<nlohmann::json> lines = Lines(results);
    const std::vector<nlohmann::json> games = Games(lines);
    ASSERT_EQ(games.size(), c.games) << run.err;
    // It started and answered: each game failed at its first GO.
    for (const auto& g : games) {
      const std::string seat = g["A"] == "crasher" ? "A" : "B";
      EXPECT_EQ(g["failed"], seat) << g.dump();
      EXPECT_EQ(g["shots"][seat], 0) << g.dump();
      EXPECT_NE(g["detail"].get<std::string>().find(" at end 1 shot "), std::string::npos)
          << g.dump();
    }
    const std::string n = std::to_string(c.games);
    EXPECT_NE(run.out.find("not played: " + n + " (crasher failed before its first shot: crash " +
                           n + ")"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Games: " + n + " of 8, " + n + " not played"), std::string::npos)
        << run.out;
    if (c.exit_code == 0) {
      EXPECT_EQ(lines.back()["type"], "table");
      continue;
    }
    const std::string stopped = "stopped: crasher (" + kMock + " crash_on_go) failed " + n +
                                " games in a row before its first shot, the last: player ";
    EXPECT_NE(run.err.find(stopped), std::string::npos) << run.err;
    EXPECT_NE(lines.back()["type"], "table");
  }
  // The table counts none of them: no score, no Elo, no verdict.
  const packet::Finished merged = Tournament({"merge", folder / "r8.jsonl", "--json"});
  ASSERT_EQ(merged.exit_code, 0) << merged.err;
  const nlohmann::json table = nlohmann::json::parse(merged.out);
  EXPECT_EQ(table["games"], 8);
  EXPECT_EQ(table["games_not_played"], 8);
  const nlohmann::json& row = table["pairings"][0];
  EXPECT_EQ(row["games"], 0);
  EXPECT_EQ(row["losses"], 0);
  EXPECT_EQ(row["failures"], nlohmann::json::object());
  EXPECT_EQ(row["pentanomial"], (nlohmann::json{0, 0, 0, 0, 0}));
  EXPECT_EQ(row["elo"], nullptr);
}

// Not played, lost after its first shot, and played out, in turn: a failure
// after the first shot is a loss and breaks the row; ratings leave out the
// games not played, and on request every game lost by a failure.
TEST(FailingPlayer, OnlyGamesNotPlayedCountInARowAndRatingsLeaveThemOut) {
  const Folder folder("failing_apart");
  const std::string flaky = Flaky(folder, {"good", "crash_on_go", "exit_midway"});
  const std::string results = folder / "r.jsonl";
  const packet::Finished run = Tournament({"flaky=" + flaky, "good=" + kMock + " good", "--games",
                                           "6", "--ends", "1", "--concurrency", "1", "--isolation",
                                           "off", "--max-failures", "2", "--results", results});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("not played: 2 (flaky failed before its first shot: crash 2)"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("failures: crash by flaky 2"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("flaky vs good  4      "), std::string::npos) << run.out;
  EXPECT_EQ(Read(folder / "count"), "7\n");  // started for the check and for each game

  const auto ratings = [&](std::vector<std::string> more) {
    std::vector<std::string> args = {"ratings", results, "--json", "--bootstrap", "0"};
    args.insert(args.end(), more.begin(), more.end());
    const packet::Finished listed = Tournament(args);
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    return nlohmann::json::parse(listed.out);
  };
  const nlohmann::json all = ratings({});
  EXPECT_EQ(all["games"], 4);
  EXPECT_EQ(all["games_left_out"], 2);
  const nlohmann::json played_out = ratings({"--leave-out-failures"});
  EXPECT_EQ(played_out["games"], 2);
  EXPECT_EQ(played_out["games_left_out"], 4);

  // What players report of themselves, summed a player from its games'
  // lines (hand-written here: tallies come from the referee).
  std::vector<nlohmann::json> lines = Lines(results);
  int tallied = 0;
  for (auto& line : lines) {
    if (line["type"] != "game" || tallied == 2) continue;
    const std::string seat = line["A"] == "flaky" ? "A" : "B";
    line["tallies"] = {{"A", nlohmann::json::object()}, {"B", nlohmann::json::object()}};
    line["tallies"][seat]["safety stops"] = 2 + tallied++;
  }
  std::ofstream out(folder / "tallied.jsonl");
  for (const auto& line : lines) out << line.dump() << "\n";
  out.close();
  const packet::Finished merged = Tournament({"merge", folder / "tallied.jsonl"});
  ASSERT_EQ(merged.exit_code, 0) << merged.err;
  EXPECT_NE(merged.out.find("\nflaky reported: safety stops 5 in 2 games\n"), std::string::npos)
      << merged.out;
}

TEST(RecordsFolder, ASecondRunCannotOverwriteOrBeLinkedToTheFirstRunsRecords) {
  const Folder folder("records_of_two_runs");
  const std::string records = folder / "records";
  const auto run = [&](const std::string& results, std::vector<std::string> more,
                       const std::string& games = "2") {
    std::vector<std::string> args = {kDraw, kRandom,     "--games", games,    "--ends",
                                     "1",   "--results", results,   "--quiet"};
    args.insert(args.end(), more.begin(), more.end());
    return Tournament(args);
  };
  // Step 1. The first run, and its records.
  const packet::Finished first = run(folder / "first.jsonl", {"--seed", "1", "--records", records});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  const auto kept = Contents(records);
  ASSERT_EQ(kept.size(), 3u);  // two records and the mark

  // Step 2. Other runs into its folder: refused before any game.
  struct Refused {
    std::vector<std::string> options;
    const char* message;
  };
  const Refused refused[] = {
      {{"--seed", "2"}, "its records are of another tournament"},
      {{"--seed", "1"}, "which plays some of the same games: resume that run"},
      {{"--seed", "1", "--shard", "0/2"}, "which plays some of the same games"},
  };
  for (const Refused& r : refused) {
    std::vector<std::string> options = r.options;
    options.insert(options.end(), {"--records", records});
    const packet::Finished second = run(folder / "second.jsonl", options);
    EXPECT_EQ(second.exit_code, 2) << second.err;
    EXPECT_NE(second.err.find("--records " + records + ": "), std::string::npos) << second.err;
    EXPECT_NE(second.err.find(r.message), std::string::npos) << second.err;
    EXPECT_FALSE(fs::exists(folder / "second.jsonl"));
    EXPECT_EQ(Contents(records), kept);
  }
  // Its resume may; and the shards of another run share their folder.
  EXPECT_EQ(run(folder / "first.jsonl", {"--records", records, "--resume"}).exit_code, 0);
  for (const char* shard : {"0/2", "1/2"}) {
    const packet::Finished part =
        run(folder / (std::string("shard-") + shard[0] + ".jsonl"),
            {"--seed", "5", "--shard", shard, "--records", folder / "shards"}, "4");
    EXPECT_EQ(part.exit_code, 0) << part.err;
  }
  EXPECT_EQ(Contents(folder / "shards").size(), 5u);  // four records and the mark

  // Step 3. A record of another run put in place of one of the first's
  // (same name, another secret): the page shows that game without a link,
  // and says why.
  const packet::Finished other =
      run(folder / "other.jsonl", {"--seed", "2", "--records", folder / "other"});
  ASSERT_EQ(other.exit_code, 0) << other.err;
  fs::copy_file(folder / "other/game-0-0-0.jsonl", records + "/game-0-0-0.jsonl",
                fs::copy_options::overwrite_existing);
  const packet::Finished page = packet::Run(
      {kReport, folder / "first.jsonl", "--records", records, "-o", folder / "page.html"}, {});
  ASSERT_EQ(page.exit_code, 0) << page.err;
  EXPECT_NE(page.err.find("1 game reports"), std::string::npos) << page.err;
  EXPECT_NE(page.err.find("1 records of other games"), std::string::npos) << page.err;
  const std::string html = Read(folder / "page.html");
  const std::string open = "<script type=\"application/json\" id=\"tournament\">";
  const size_t from = html.find(open) + open.size();
  const nlohmann::json data =
      nlohmann::json::parse(html.substr(from, html.find("</script>", from) - from));
  ASSERT_EQ(data["games"].size(), 2u);
  for (const auto& g : data["games"]) {
    const bool forged = g["pair"] == 0 && g["leg"] == 0;
    EXPECT_EQ(g.contains("report"), !forged) << g.dump();
    EXPECT_EQ(g.value("no_report", ""), forged ? "its record is of another secret" : "")
        << g.dump();
  }
  EXPECT_FALSE(fs::exists(records + "/game-0-0-0.html"));
}

}  // namespace
