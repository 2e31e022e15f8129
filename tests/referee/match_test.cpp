// Whole games against small players that misbehave on purpose: each game
// ends with the right reason, the record is complete up to the failure, and
// no process is left behind.
#include "referee/match.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace referee {
namespace {

const std::string kMock = MOCK_PLAYER_PATH;

// The name joins the process id with a counter that grows on every call, so the record and pid
// files of successive games never share a path.
std::filesystem::path TempFile(const std::string& stem) {
  static int counter = 0;
  return std::filesystem::temp_directory_path() /
         (stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
}

std::vector<nlohmann::json> ReadRecord(const std::filesystem::path& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// Alive means neither gone nor a zombie waiting to be reaped.
bool Alive(pid_t pid) {
  // The state letter in /proc/<pid>/stat follows the closing parenthesis of the command name and
  // one space; rfind is used because the name itself may contain ')'. A missing file reads as not
  // alive.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

struct Game {
  MatchResult result;
  std::vector<nlohmann::json> record;
  std::vector<pid_t> pids;
};

// Both players run the mock with their mode and the same pid file, and the pids are read back from
// that file afterwards. Games last two ends, and each player gets one second to become ready.
Game Play(const std::string& mode_a, const std::string& mode_b, std::optional<double> time = {}) {
  const std::filesystem::path record_path = TempFile("record");
  const std::filesystem::path pid_path = TempFile("pids");
  MatchOptions options;
  options.players = {std::vector<std::string>{kMock, mode_a, pid_path.string()},
                     std::vector<std::string>{kMock, mode_b, pid_path.string()}};
  options.player_names = {mode_a, mode_b};
  options.ends = 2;
  options.time_seconds = time;
  options.ready_timeout = std::chrono::milliseconds(1000);
  Game game;
  {
    RecordWriter record;
    EXPECT_TRUE(record.Open(record_path.string()));
    game.result = PlayMatch(options, record, {});
  }
  game.record = ReadRecord(record_path);
  std::ifstream pids(pid_path);
  // Pids are read whitespace-separated until an extraction fails.
  for (pid_t pid; pids >> pid;) game.pids.push_back(pid);
  std::filesystem::remove(record_path);
  std::filesystem::remove(pid_path);
  return game;
}

int ShotLines(const Game& game) {
  int n = 0;
  for (const auto& line : game.record) n += line["type"] == "shot";
  return n;
}

TEST(MatchFailures, EachGameEndsWithItsReasonAndLeavesNothingBehind) {
  struct Case {
    const char* mode_a;
    const char* mode_b;
    std::optional<double> time;
    Ending ending;
    Team failed;
    int shots_recorded;
    const char* detail;
  };
  // shots_recorded counts the shot lines written before the failure: a player failing at its first
  // request leaves none, while exit_midway leaves four. The times 1.0 and 0.5 are seconds on the
  // clock, short enough that the hanging and partial replies forfeit on time.
  const Case cases[] = {
      {"crash_on_go", "good", {}, Ending::kCrash, Team::kA, 0, "signal"},
      {"good", "hang_after_go", 1.0, Ending::kTimeForfeit, Team::kB, 1, "out of time"},
      {"garbage", "good", {}, Ending::kIllegalReply, Team::kA, 0, "HELLO THERE"},
      {"good", "nan_velocity", {}, Ending::kNonFiniteVelocity, Team::kB, 1, "BESTSHOT nan"},
      {"good", "silent", {}, Ending::kNoAnswer, Team::kB, 0, "READYOK"},
      {"exit_midway", "good", {}, Ending::kCrash, Team::kA, 4, "exited with status 0"},
      {"partial_reply", "good", 0.5, Ending::kTimeForfeit, Team::kA, 0, "out of time"},
  };
  for (const Case& c : cases) {
    const Game game = Play(c.mode_a, c.mode_b, c.time);
    const std::string what = std::string(c.mode_a) + " vs " + c.mode_b;
    EXPECT_EQ(game.result.ending, c.ending) << what << ": " << game.result.detail;
    ASSERT_TRUE(game.result.failed.has_value()) << what;
    EXPECT_EQ(*game.result.failed, c.failed) << what;
    // Whichever team fails, the other team is the winner.
    EXPECT_EQ(game.result.winner, Other(c.failed)) << what;
    EXPECT_NE(game.result.detail.find(c.detail), std::string::npos)
        << what << ": " << game.result.detail;
    // The record: header, every shot played before the failure, the result.
    ASSERT_GE(game.record.size(), 2u) << what;
    EXPECT_EQ(game.record.front()["type"], "match") << what;
    EXPECT_EQ(ShotLines(game), c.shots_recorded) << what;
    const auto& last = game.record.back();
    EXPECT_EQ(last["type"], "result") << what;
    EXPECT_EQ(last["reason"], EndingName(c.ending)) << what;
    EXPECT_EQ(last["failed"], std::string(1, TeamLetter(c.failed))) << what;
    EXPECT_GE(game.pids.size(), 2u) << what;
    // No player process may still be running, or even waiting as a zombie, once PlayMatch has
    // returned.
    for (pid_t pid : game.pids) EXPECT_FALSE(Alive(pid)) << what << ": pid " << pid;
  }
}

TEST(MatchFailures, WellBehavedPlayersPlayEveryEnd) {
  const Game game = Play("good", "good");
  EXPECT_FALSE(game.result.failed.has_value());
  // Two ends, and extra ends while tied.
  const size_t ends = game.result.points[0].size();
  EXPECT_GE(ends, 2u);
  // Every end, regular or extra, has 16 shot lines.
  EXPECT_EQ(ShotLines(game), static_cast<int>(16 * ends));
  // Extra ends are played only while the score is tied, so if any were played the totals must now
  // differ.
  if (ends > 2) {
    EXPECT_NE(game.result.totals[0], game.result.totals[1]);
  }
  EXPECT_EQ(game.record.back()["reason"], game.result.winner ? "score" : "draw");
  for (pid_t pid : game.pids) EXPECT_FALSE(Alive(pid));
}

// A stone at (2.375, 4.88) and another at (0.1, 1e-7): the message must print each float so that
// reading it back yields the very same float.
TEST(PositionMessage, RoundTripsEveryFloat) {
  GameState state{};
  state.stones[0] = {2.375f, 4.88f};
  state.stones[15] = {0.1f, 1e-7f};
  std::istringstream in(PositionMessage(state));
  std::string command;
  in >> command;
  EXPECT_EQ(command, "POSITION");
  for (const StonePosition& s : state.stones) {
    float x, y;
    in >> x >> y;
    EXPECT_EQ(x, s.x);
    EXPECT_EQ(y, s.y);
  }
  // Nothing may follow the 32 numbers: either the stream is at its end or the next word fails to
  // read.
  EXPECT_TRUE(in.eof() || (in >> command, in.fail()));
}

TEST(ShotSeed, FixedAndNeverZero) {
  // The seed must repeat for equal arguments, change with the first and last arguments, differ
  // when the last two are swapped, and never be zero in any of ten ends of 16 shots.
  EXPECT_EQ(ShotSeed(1, 1, 0, 0), ShotSeed(1, 1, 0, 0));
  EXPECT_NE(ShotSeed(1, 1, 0, 0), ShotSeed(1, 1, 0, 1));
  EXPECT_NE(ShotSeed(1, 1, 0, 0), ShotSeed(2, 1, 0, 0));
  EXPECT_NE(ShotSeed(1, 1, 1, 0), ShotSeed(1, 1, 0, 1));
  for (int end = 0; end < 10; ++end)
    for (int shot = 0; shot < 16; ++shot) EXPECT_NE(ShotSeed(0, 1, end, shot), 0u);
}

}  // namespace
}  // namespace referee
