// Players that attack their referee, their opponent or the machine, each
// isolated as a game runs them by default: every game ends with its named
// reason, in bounded time, and nothing the players started is left running.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "match/game.h"
#include "process/isolation.h"
#include "record/record.h"
#include "tests/support/process_state.h"

namespace referee {
namespace {

const std::string kPython = PYTHON_PATH;
const std::string kHostile = HOSTILE_PLAYER_PATH;

struct NullSink : RecordSink {
  void Write(std::string_view) override {}
};

TEST(HostilePlayers, EachGameEndsAsTheReadmeSaysAndLeavesNothingRunning) {
  if (!process::IsolationProblem().empty())
    GTEST_SKIP() << "players cannot be isolated here: " << process::IsolationProblem();
  struct Case {
    const char* mode;  // of player A; B plays legally
    std::set<Ending> endings;
    const char* detail;  // found in the result's detail ("" for a game played out)
  };
  const std::set<Ending> played_out = {Ending::kScore, Ending::kDraw};
  const Case cases[] = {
      // Refused as soon as a shot arrives unasked, or when its input is full.
      {"deaf", {Ending::kIllegalReply, Ending::kStoppedReading}, "player A"},
      // It is its namespace's first process: it has no parent to write to
      // or to kill, and the game is played out.
      {"forge", played_out, ""},
      {"kill_opponent", played_out, ""},
      {"flood_digits", {Ending::kIllegalReply}, "\"BESTSHOT 1111"},
      {"fork_hop", played_out, ""},
      {"hog_memory", {Ending::kOverLimit}, "memory limit of 256 MiB"},
      // Its writes fail past the file-size limit; Python then exits with 1.
      {"hog_disk", {Ending::kCrash}, "exited with status 1"},
  };
  for (const Case& c : cases) {
    const std::string marker = "hostile-" + std::to_string(::getpid()) + "-" + c.mode;
    GameSetup setup;
    setup.players = {Player{c.mode, {kPython, kHostile, c.mode, marker}, c.mode},
                     Player{"good", {kPython, kHostile, "good", marker}, "good"}};
    setup.options.ends = 1;
    setup.options.time_seconds = 20.0;
    setup.options.isolation = Isolation::kRequired;
    setup.options.player_memory_mib = 256;
    NullSink sink;
    const auto start = std::chrono::steady_clock::now();
    const GameResult result = PlayGame(setup, &sink);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    SCOPED_TRACE(std::string(c.mode) + ": " + EndingName(result.ending) + ": " + result.detail);
    EXPECT_TRUE(result.isolated);
    EXPECT_TRUE(c.endings.count(result.ending));
    if (!c.endings.count(Ending::kScore)) {
      EXPECT_EQ(result.failed, Team::kA);
      EXPECT_NE(result.detail.find(c.detail), std::string::npos);
    }
    EXPECT_LT(seconds, 15.0);
    const std::vector<pid_t> left = packet::ProcessesWith(kPython, marker);
    EXPECT_TRUE(left.empty()) << left.size() << " processes left, the first " << left.front();
    for (pid_t pid : left) ::kill(pid, SIGKILL);
  }
}

}  // namespace
}  // namespace referee
