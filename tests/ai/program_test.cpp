// curling-ai as the referee runs it: whole games as A and as B against every
// baseline and the bundled player, games on small clocks, and the same shots
// from the same seed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/packet_process.h"

namespace {

const std::string kMatch = MATCH_PATH;
const std::string kAi = AI_PATH;

nlohmann::json PlayMatch(const std::vector<std::string>& arguments, double timeout = 120.0) {
  std::vector<std::string> argv = {kMatch, "--json", "--quiet"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const packet::Finished f = packet::Run(argv, {}, {}, timeout);
  EXPECT_EQ(f.exit_code, 0) << f.err;
  return f.exit_code == 0 ? nlohmann::json::parse(f.out) : nlohmann::json{};
}

void ExpectPlayedOut(const nlohmann::json& result, const std::string& what) {
  EXPECT_TRUE(result.value("reason", "") == "score" || result.value("reason", "") == "draw")
      << what << ": " << result.dump();
  EXPECT_FALSE(result.contains("failed")) << what << ": " << result.dump();
}

TEST(AiProgram, PlaysWholeGamesAsAAndAsBAgainstEveryBaseline) {
  const std::string ai = kAi + " --move-time 20";
  for (const std::string& other : {std::string(BASELINE_DRAW_PATH), std::string(BASELINE_RANDOM_PATH),
                                   std::string(BASELINE_GREEDY_PATH), std::string(PLAYER_PATH)}) {
    for (const bool ai_first : {true, false}) {
      const std::string what = other + (ai_first ? ", curling-ai as A" : ", curling-ai as B");
      const nlohmann::json result = PlayMatch(
          {"-a", ai_first ? ai : other, "-b", ai_first ? other : ai, "--ends", "2", "--seed", "3"});
      ExpectPlayedOut(result, what);
      EXPECT_EQ(result["points"]["A"].size(), result["points"]["B"].size()) << what;
      EXPECT_GE(result["points"]["A"].size(), 2u) << what;
    }
  }
}

TEST(AiProgram, NeverLosesOnTimeWithSmallClocks) {
  // Two seconds an end for all eight stones (as --time 20 gives ten ends),
  // and a quarter of a second for a whole end; no cap on a move.
  struct Case {
    const char* ends;
    const char* time;
    double seconds;
  };
  for (const Case& c : {Case{"2", "4", 4.0}, Case{"1", "0.25", 0.25}}) {
    for (const char* seat : {"-a", "-b"}) {
      const std::string what = std::string(seat) + " --ends " + c.ends + " --time " + c.time;
      const nlohmann::json result = PlayMatch(
          {seat, kAi, BASELINE_GREEDY_PATH, "--ends", c.ends, "--time", c.time, "--seed", "5"});
      ExpectPlayedOut(result, what);
      // Within the clock, which every extra end after a tie lengthens by 270 s.
      const char* team = std::string(seat) == "-a" ? "A" : "B";
      const double extra_ends =
          static_cast<double>(result["points"]["A"].size()) - std::stod(c.ends);
      EXPECT_LE(result["time_ms"][team].get<double>(), c.seconds * 1000.0 + 270'000 * extra_ends)
          << what;
    }
  }
}

TEST(AiProgram, SameSeedSameShots) {
  // Three decisions of an end, on positions with stones in play. The clocks
  // are short, so that the work is small and the safety stop, at more than
  // ten times what the work takes here, does not fire in a slow build either.
  std::string position = "POSITION 2.3 5.1 2.6 4.6 2.0 7.5";
  for (int i = 3; i < 16; ++i) position += " 0 0";
  const std::vector<std::string> messages = {
      "ISREADY",           "NEWGAME", position,           "SETSTATE 3 4 9 1", "GO 900 150",
      "SCORE 2",           position,  "SETSTATE 3 5 9 0", "GO 140 800",       position,
      "SETSTATE 15 6 9 1", "GO 700 130", "GAMEOVER"};
  const auto run = [&](const char* seed) {
    const packet::Finished f = packet::Run({kAi, "--seed", seed}, messages, {}, 30.0);
    EXPECT_EQ(f.exit_code, 0) << f.err;
    return f.out;
  };
  const std::string first = run("4");
  EXPECT_EQ(first.rfind("READYOKBESTSHOT ", 0), 0u) << first;
  EXPECT_EQ(first, run("4"));
  EXPECT_EQ(first, run("4"));
}

TEST(AiProgram, BadUsageExitsTwo) {
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{kAi, "--threads", "0"}, {kAi, "--move-time", "x"},
        {kAi, "--seed", "-3"}, {kAi, "extra"}}) {
    const packet::Finished f = packet::Run(argv, {});
    EXPECT_EQ(f.exit_code, 2) << argv[1];
    EXPECT_FALSE(f.err.empty()) << argv[1];
  }
  EXPECT_EQ(packet::Run({kAi, "--help"}, {}).exit_code, 0);
}

}  // namespace
