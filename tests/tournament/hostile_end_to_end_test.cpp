// curling-tournament among players and files it cannot trust: players that
// forge their referee's result, results files damaged or forged line by
// line, two runs on one results file, and names made of escape sequences.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "process/isolation.h"
#include "tests/tournament/tournament_runs.h"

namespace {

using namespace tournament_tests;
namespace fs = std::filesystem;

// A player program: a shell script at `path`, readable and executable by
// all (an isolated player runs as a user of its own under root).
void Script(const std::string& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
}

// Waits up to 20 s for `done`; whether it came.
bool Eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

// The exit status of a background run, or -1 when a signal ended it.
int ExitStatus(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HostilePlayer, AResultForgedIntoItsRefereesOutputIsNeverCounted) {
  // A player shares its referee's standard output through /proc/$PPID/fd/1:
  // it can write a result of its own there, flood it, kill its referee, and
  // leave something behind that holds the output open.
  const Folder folder("tournament_forgery");
  const std::string forged =
      "printf '%s\\n' '{\"type\":\"result\",\"winner\":\"A\",\"reason\":\"score\",\"score\":{\"A\":"
      "4,\"B\":0},\"points\":{\"A\":[4],\"B\":[0]},\"time_ms\":{\"A\":1,\"B\":1}}' > "
      "/proc/$PPID/fd/1\n";
  const std::string holder = folder / "holder.pid";
  struct Case {
    const char* name;
    std::string body;
    const char* why;
  };
  const Case cases[] = {
      {"forges and kills its referee", forged + "kill -9 $PPID", "curling-match killed by signal"},
      {"forges and plays on", forged + "exec " + kMock + " good",
       "curling-match's standard output holds 2 line ends, not one result line"},
      {"floods and plays on",
       "head -c 3000000 /dev/zero > /proc/$PPID/fd/1\nexec " + kMock + " good",
       "curling-match wrote more than 1048577 bytes on its standard output"},
      {"leaves a holder of the output, forges and kills its referee",
       "sleep 60 > /proc/$PPID/fd/1 &\necho $! >> " + holder + "\n" + forged + "kill -9 $PPID",
       "curling-match killed by signal"},
  };
  for (const Case& c : cases) {
    const std::string cheat = folder / "cheat.sh";
    Script(cheat, c.body);
    const std::string results = folder / "r.jsonl";
    fs::remove(results);
    fs::create_directories(folder / "tmp");
    const auto started = std::chrono::steady_clock::now();
    // As they are, not isolated: the referee's own checks are the defence.
    const packet::Finished run =
        Tournament({"cheat=" + cheat, "good=" + kMock + " good", "--games", "2", "--ends", "1",
                    "--concurrency", "1", "--results", results, "--isolation", "off"},
                   {{"TMPDIR", folder / "tmp"}});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Nothing counted, each game named with why, and --resume to play them.
    EXPECT_EQ(run.exit_code, 1) << c.name << run.err;
    EXPECT_NE(run.out.find("Games: 0 of 2, 2 without a result: --resume plays them again"),
              std::string::npos)
        << c.name << ": " << run.out;
    EXPECT_TRUE(Games(Lines(results)).empty()) << c.name;
    for (const char* game :
         {"game 1 of 2 (cheat as A, good as B)", "game 2 of 2 (good as A, cheat as B)"}) {
      const size_t at = run.err.find(game);
      ASSERT_NE(at, std::string::npos) << c.name << ": " << run.err;
      EXPECT_NE(run.err.find(std::string(") is not counted: ") + c.why, at), std::string::npos)
          << c.name << ": " << run.err;
    }
    // A game ends with its referee, not with whatever holds its output.
    EXPECT_LT(seconds, 30.0) << c.name;
    // The records went to a private folder of the run, removed with it.
    EXPECT_TRUE(fs::is_empty(folder / "tmp")) << c.name;
  }
  // The processes left holding the output are this test's to end.
  std::ifstream pids(holder);
  for (pid_t pid = 0; pids >> pid;) ::kill(pid, SIGKILL);
}

TEST(HostilePlayer, IsolatedAForgerReachesNothingAndLosesItsGames) {
  if (!process::IsolationProblem().empty())
    GTEST_SKIP() << "players cannot be isolated here: " << process::IsolationProblem();
  // Its namespace's first process has no parent to write to or to kill: the
  // script goes on, and its player crashes at its first GO.
  const Folder folder("tournament_isolated_forgery");
  const std::string cheat = folder / "cheat.sh";
  Script(cheat, "printf forged > /proc/$PPID/fd/1\nkill -9 $PPID\nexec " + kMock + " crash_on_go");
  const std::string results = folder / "r.jsonl";
  const packet::Finished run =
      Tournament({"cheat=" + cheat, "good=" + kMock + " good", "--games", "2", "--ends", "1",
                  "--concurrency", "1", "--results", results});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<nlohmann::json> games = Games(Lines(results));
  ASSERT_EQ(games.size(), 2u) << run.err;
  for (const auto& game : games) {
    EXPECT_EQ(game["isolated"], true) << game.dump();
    EXPECT_EQ(game["failed"], game["A"] == "cheat" ? "A" : "B") << game.dump();
  }
  EXPECT_EQ(run.err.find("unprotected"), std::string::npos) << run.err;
}

TEST(HostilePlayer, IsolatedAPlayerSeesNoResultsAndNoRecordsOfItsRun) {
  if (!process::IsolationProblem().empty())
    GTEST_SKIP() << "players cannot be isolated here: " << process::IsolationProblem();
  // It crashes (status 42) if it can read anything of the run's results
  // or records, which lie beside it in the working folder: paired games
  // share their errors, so one leg's record would tell the other's.
  const Folder folder("tournament_peeker");
  const std::string peek = folder / "peek.sh";
  const std::string results = folder / "r.jsonl", records = folder / "records";
  Script(peek, "test -s " + results + " && exit 42\ntest -n \"$(ls -A " + records +
                   ")\" && exit 42\nexec " + kMock + " good");
  const packet::Finished run =
      Tournament({"peek=" + peek, "good=" + kMock + " good", "--games", "4", "--ends", "1",
                  "--concurrency", "1", "--results", results, "--records", records});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::vector<nlohmann::json> games = Games(Lines(results));
  ASSERT_EQ(games.size(), 4u) << run.err;
  for (const auto& game : games) {
    EXPECT_EQ(game["isolated"], true) << game.dump();
    EXPECT_FALSE(game.contains("failed")) << game.dump();
  }
  // Four records, and the mark that says whose they are.
  EXPECT_EQ(std::distance(fs::directory_iterator(records), fs::directory_iterator()), 5);
  // A folder that holds a player cannot be hidden from it: refused before
  // any game.
  const packet::Finished refused =
      Tournament({"peek=" + peek, "good=" + kMock + " good", "--games", "2", "--results",
                  folder / "again.jsonl", "--records", folder.path.string()});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("cannot be hidden from the players"), std::string::npos)
      << refused.err;
}

TEST(HostileFile, AGameLineThatDoesNotBelongStopsResumeAndMergeNamingFileAndLine) {
  const Folder folder("tournament_forged_file");
  const std::vector<std::string> tournament = {"good=" + kMock + " good",
                                               "hitter=" + kMock + " hitter",
                                               "--games",
                                               "4",
                                               "--ends",
                                               "1",
                                               "--concurrency",
                                               "1",
                                               "--seed",
                                               "5",
                                               "--quiet"};
  const auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = tournament;
    args.insert(args.end(), extra.begin(), extra.end());
    return Tournament(args);
  };
  // Step 1. Real files: the whole tournament, and its shard 0/2 without its
  // table (so that a resume has games to play).
  const std::string whole = folder / "whole.jsonl";
  ASSERT_EQ(run({"--results", whole}).exit_code, 0);
  const std::string shard = folder / "shard.jsonl";
  ASSERT_EQ(run({"--shard", "0/2", "--results", shard}).exit_code, 0);
  const std::vector<nlohmann::json> games = Games(Lines(whole));
  ASSERT_EQ(games.size(), 4u);
  std::vector<nlohmann::json> shard_lines = Lines(shard);
  shard_lines.pop_back();
  ASSERT_EQ(shard_lines.size(), 3u);  // the header and pair 0's two games

  // Step 2. Each damage, as the third line of the shard's file. Games in
  // schedule order: pair 0's legs, then pair 1's.
  using Json = nlohmann::json;
  const auto game_changed = [](const std::function<void(Json&)>& change) {
    return [change](const Json& line) {
      Json g = line;
      change(g);
      return g.dump();
    };
  };
  struct Case {
    const char* name;
    std::function<std::string(const Json&)> line;  // from the game of pair 0, leg 1
    std::string wrong;
  };
  const Case cases[] = {
      {"a pair outside the schedule", game_changed([](Json& g) { g["pair"] = 7; }),
       "pair 7 is not in the schedule: it has pairs 0 to 1"},
      {"a game of another shard", [&](const Json&) { return games[2].dump(); },
       "pair 1 of pairing 0 is not in shard 0/2"},
      {"another pair's secret", game_changed([&](Json& g) { g["secret"] = games[2]["secret"]; }),
       "its secret is not the pair's secret"},
      {"the seats swapped", game_changed([](Json& g) { std::swap(g["A"], g["B"]); }),
       "A is good and B hitter, where leg 1 seats hitter as A and good as B"},
      {"a score that its points do not make",
       game_changed([](Json& g) { g["score"]["A"] = g["score"]["A"].get<int>() + 4; }),
       "its points add up to"},
      {"a line too long",
       [](const Json&) {
         return "{\"type\":\"table\",\"x\":\"" + std::string(1 << 20, 'x') + "\"}";
       },
       "longer than 1048576 bytes"},
      {"a line nested too deep",
       [](const Json&) {
         return "{\"type\":\"table\",\"x\":" + std::string(40, '[') + std::string(40, ']') + "}";
       },
       "nested deeper than 32 levels"},
  };
  for (const Case& c : cases) {
    std::ofstream out(shard, std::ios::trunc);
    out << shard_lines[0].dump() << "\n"
        << shard_lines[1].dump() << "\n"
        << c.line(shard_lines[2]) << "\n";
    out.close();
    const std::string before = Read(shard);
    const std::string message = shard + " line 3: ";
    // Resumed: refused before any game, the file as it was.
    const packet::Finished resumed = run({"--shard", "0/2", "--results", shard, "--resume"});
    EXPECT_EQ(resumed.exit_code, 2) << c.name << ": " << resumed.err;
    EXPECT_NE(resumed.err.find(message), std::string::npos) << c.name << ": " << resumed.err;
    EXPECT_NE(resumed.err.find(c.wrong), std::string::npos) << c.name << ": " << resumed.err;
    EXPECT_EQ(Read(shard), before) << c.name;
    // Merged: refused, no table.
    const packet::Finished merged = Tournament({"merge", whole, shard});
    EXPECT_EQ(merged.exit_code, 2) << c.name << ": " << merged.err;
    EXPECT_NE(merged.err.find("merge: " + message), std::string::npos)
        << c.name << ": " << merged.err;
    EXPECT_NE(merged.err.find(c.wrong), std::string::npos) << c.name << ": " << merged.err;
    EXPECT_EQ(merged.out, "") << c.name;
  }
}

TEST(ResultsLock, OneRunAtATimeOnAResultsFileAndACrashLeavesNoLock) {
  const Folder folder("tournament_lock");
  const std::string results = folder / "r.jsonl";
  // A player that, in its games, waits for the file "gate" before it
  // starts: the run that plays it is running until the test opens the gate.
  // Run as it is, it tells its games (curling-match its parent) from the
  // run's check that it starts.
  const std::string gated = folder / "gated.sh";
  Script(gated, "if [ \"$(cat /proc/$PPID/comm)\" = curling-match ]; then\n  while [ ! -e " +
                    folder / "gate" + " ]; do sleep 0.05; done\nfi\nexec " + kMock + " good");
  const std::vector<std::string> tournament = {"gated=" + gated,
                                               "good=" + kMock + " good",
                                               "--games",
                                               "2",
                                               "--ends",
                                               "1",
                                               "--results",
                                               results,
                                               "--quiet",
                                               "--isolation",
                                               "off"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = tournament;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };

  // Step 1. While one run plays, a second run is refused, resumed or fresh.
  const pid_t first = StartTournament(with({}), folder / "first.out");
  ASSERT_TRUE(Eventually([&] { return Lines(results).size() == 1; }));
  for (const auto& args : {with({"--resume"}), with({})}) {
    const packet::Finished second = Tournament(args);
    EXPECT_EQ(second.exit_code, 2) << second.err;
    EXPECT_NE(second.err.find(results + " is in use by another run"), std::string::npos)
        << second.err;
  }
  std::ofstream(folder / "gate").close();
  EXPECT_EQ(ExitStatus(first), 0) << Read(folder / "first.out");
  std::vector<nlohmann::json> lines = Lines(results);
  EXPECT_EQ(Games(lines).size(), 2u);
  EXPECT_EQ(lines.back()["type"], "table");

  // Step 2. A run killed outright holds no lock: --resume completes it.
  fs::remove(folder / "gate");
  fs::remove(results);
  fs::create_directories(folder / "tmp");  // where the killed run leaves its records' folder
  const pid_t killed =
      StartTournament(with({}), folder / "killed.out", {{"TMPDIR", folder / "tmp"}});
  ASSERT_TRUE(Eventually([&] { return Lines(results).size() == 1; }));
  ::kill(killed, SIGKILL);
  EXPECT_EQ(ExitStatus(killed), -1);
  std::ofstream(folder / "gate").close();
  const packet::Finished resumed = Tournament(with({"--resume"}));
  EXPECT_EQ(resumed.exit_code, 0) << resumed.err;
  lines = Lines(results);
  EXPECT_EQ(Games(lines).size(), 2u);
  EXPECT_EQ(lines.back()["type"], "table");
}

TEST(HostileName, TextFromOutsideReachesTheTerminalWithItsControlCharactersShown) {
  const Folder folder("tournament_escapes");
  // A player whose program's name (and so the player's) clears the screen,
  // and who crashes after its third stone, so that its name is in the
  // failures too.
  const std::string evil = folder / "evil\x1b[2J";
  fs::create_symlink(kMock, evil);
  const std::string results = folder / "r.jsonl";
  const packet::Finished run = Tournament({"'" + evil + "' exit_midway", kMock + " good", "--games",
                                           "2", "--ends", "1", "--results", results});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string shown = "evil\\x1B[2J";
  EXPECT_NE(run.out.find(shown + " vs mock_player"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("crash by " + shown), std::string::npos) << run.out;
  const packet::Finished merged = Tournament({"merge", results});
  ASSERT_EQ(merged.exit_code, 0) << merged.err;
  EXPECT_EQ(merged.out, run.out);
  // The JSON table keeps the name as it is: JSON escapes it its own way.
  EXPECT_EQ(Lines(results).back()["pairings"][0]["first"], "evil\x1b[2J");

  // A refusal quotes a forged name, shown, DEL too.
  std::vector<nlohmann::json> lines = Lines(results);
  lines[1]["B"] = "z\x1b]0;owned\x07\x7f";
  std::ofstream out(results, std::ios::trunc);
  for (const auto& line : lines) out << line.dump() << "\n";
  out.close();
  const packet::Finished refused = Tournament({"merge", results});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("B is z\\x1B]0;owned\\x07\\x7F, no player of the tournament"),
            std::string::npos)
      << refused.err;
  for (const std::string& text : {run.out, run.err, merged.out, merged.err, refused.err})
    for (const char c : {'\x1b', '\x07', '\x7f'})
      EXPECT_EQ(text.find(c), std::string::npos) << static_cast<int>(c) << " in " << text;
}

}  // namespace
