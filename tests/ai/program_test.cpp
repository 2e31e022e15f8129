// curling-ai as the referee runs it: whole games as A and as B against every
// baseline and the bundled player, games on small clocks, and the same shots
// from the same seed.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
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
  for (const std::string& other :
       {std::string(BASELINE_DRAW_PATH), std::string(BASELINE_RANDOM_PATH),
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

// Mixed doubles, from the records: every placement legal (a failure would
// end the game), and a power play taken at most once, in a regular end.
TEST(AiProgram, PlaysMixedDoublesAndItsPowerPlayOnce) {
  const std::string folder = ::testing::TempDir();
  for (const bool ai_first : {true, false})
    for (const char* flag : {"", " --power-play-first"}) {
      const std::string ai = kAi + " --move-time 20" + flag;
      const std::string what = std::string(ai_first ? "A: " : "B: ") + ai;
      const std::string record = folder + "/ai-mixed-doubles.jsonl";
      const nlohmann::json result = PlayMatch(
          {"-a", ai_first ? ai : BASELINE_GREEDY_PATH, "-b", ai_first ? BASELINE_GREEDY_PATH : ai,
           "--rules", "mixed-doubles", "--ends", "3", "--seed", "7", "--record", record});
      ExpectPlayedOut(result, what);
      const char* team = ai_first ? "A" : "B";
      int decisions = 0, power_plays = 0;
      std::ifstream lines(record);
      for (std::string line; std::getline(lines, line);) {
        const nlohmann::json entry = nlohmann::json::parse(line);
        if (entry["type"] != "placement" || entry["decider"] != team) continue;
        ++decisions;
        if (entry["placement"] == "powerplay") {
          ++power_plays;
          EXPECT_LT(entry["end"].get<int>(), 3) << what;
          // Asked to, it takes its power play at its first decision.
          if (*flag != '\0') {
            EXPECT_EQ(decisions, 1) << what;
          }
        }
      }
      EXPECT_LE(power_plays, 1) << what;
      if (*flag != '\0' && decisions > 0) {
        EXPECT_EQ(power_plays, 1) << what;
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
  // Three decisions of an end, on positions with stones in play, with short
  // clocks so that the work is small.
  std::string position = "POSITION 2.3 5.1 2.6 4.6 2.0 7.5";
  for (int i = 3; i < 16; ++i) position += " 0 0";
  const std::vector<std::string> messages = {
      "ISREADY",           "NEWGAME",    position,           "SETSTATE 3 4 9 1", "GO 900 150",
      "SCORE 2",           position,     "SETSTATE 3 5 9 0", "GO 140 800",       position,
      "SETSTATE 15 6 9 1", "GO 700 130", "GAMEOVER"};
  constexpr int kDecisions = 3;
  // Each run's shots, and whether the wall-clock safety stop cut each one
  // short: only a search that did its whole work is bound to one answer.
  struct Decisions {
    std::vector<std::string> shots;
    std::vector<bool> cut_short;
  };
  const auto run = [&] {
    const packet::Finished f = packet::Run({kAi, "--seed", "4", "--verbose"}, messages, {}, 30.0);
    EXPECT_EQ(f.exit_code, 0) << f.err;
    EXPECT_EQ(f.out.rfind("READYOKBESTSHOT ", 0), 0u) << f.out;
    Decisions d;
    for (size_t at = f.out.find("BESTSHOT"); at != std::string::npos;) {
      const size_t next = f.out.find("BESTSHOT", at + 1);
      d.shots.push_back(f.out.substr(at, next - at));
      at = next;
    }
    for (size_t at = f.err.find("curling-ai: end"); at != std::string::npos;
         at = f.err.find("curling-ai: end", at + 1)) {
      const std::string line = f.err.substr(at, f.err.find('\n', at) - at);
      d.cut_short.push_back(line.find("(safety stop)") != std::string::npos);
    }
    EXPECT_EQ(d.shots.size(), static_cast<size_t>(kDecisions)) << f.out;
    EXPECT_EQ(d.cut_short.size(), static_cast<size_t>(kDecisions)) << f.err;
    return d;
  };
  // A sanitizer build runs several times slower than the work is planned
  // for, so its safety stop may fire (most often while other tests load the
  // machine): such decisions are left out, and runs are repeated, for up to
  // 30 s, until each decision has been made in full twice.
  std::vector<Decisions> runs;
  const auto full = [&](int k) {
    int n = 0;
    for (const Decisions& d : runs)
      n += d.cut_short.size() > static_cast<size_t>(k) && !d.cut_short[k];
    return n;
  };
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (runs.size() < 3 || std::chrono::steady_clock::now() < give_up) {
    runs.push_back(run());
    if (HasFailure()) return;
    bool enough = runs.size() >= 3;
    for (int k = 0; k < kDecisions; ++k) enough = enough && full(k) >= 2;
    if (enough) break;
  }
  for (int k = 0; k < kDecisions; ++k) {
    const std::string* reference = nullptr;
    for (const Decisions& d : runs) {
      if (d.cut_short[k]) continue;
      if (!reference) reference = &d.shots[k];
      EXPECT_EQ(d.shots[k], *reference) << "decision " << k;
    }
#ifdef NDEBUG
    // An optimised build does its work well within the safety stop.
    EXPECT_EQ(full(k), static_cast<int>(runs.size())) << "decision " << k;
#endif
    EXPECT_GE(full(k), 2) << "decision " << k << " was cut short in all but " << full(k) << " of "
                          << runs.size() << " runs";
  }
}

// A clock already run out: every search meets its safety stop at once.
// Each move still plays a shot that it sampled; the stops are counted on
// tally lines, which are all it writes without --verbose besides the
// summary at the end; under both rule sets.
TEST(AiProgram, SafetyStopsAreCountedAndEveryShotWasSampled) {
  std::string position = "POSITION 2.3 5.1 2.6 4.6 2.0 7.5";
  for (int i = 3; i < 16; ++i) position += " 0 0";
  struct Case {
    const char* name;
    std::vector<std::string> messages;
    std::string first_replies;  // before the shots
  };
  const Case cases[] = {
      {"standard",
       {"ISREADY", "NEWGAME", position, "SETSTATE 3 4 9 1", "GO 0 0", position, "SETSTATE 8 4 9 0",
        "GO 0 0", position, "SETSTATE 15 4 9 1", "GO 0 0", "GAMEOVER"},
       "READYOK"},
      {"mixed doubles",
       {"ISREADY", "NEWGAME", "RULES mixed-doubles", position, "SETSTATE 3 2 7 1", "GO 0 0",
        position, "SETSTATE 6 2 7 0", "GO 0 0", position, "SETSTATE 11 2 7 1", "GO 0 0",
        "GAMEOVER"},
       "READYOKRULESOK"},
  };
  constexpr int kMoves = 3;
  for (const Case& c : cases) {
    for (const bool verbose : {false, true}) {
      const std::string what = std::string(c.name) + (verbose ? ", --verbose" : "");
      std::vector<std::string> argv = {kAi, "--seed", "2"};
      if (verbose) argv.push_back("--verbose");
      const packet::Finished f = packet::Run(argv, c.messages, {}, 30.0);
      ASSERT_EQ(f.exit_code, 0) << what << ": " << f.err;
      // It started, and answered every GO.
      ASSERT_EQ(f.out.rfind(c.first_replies + "BESTSHOT ", 0), 0u) << what << ": " << f.out;
      int shots = 0;
      for (size_t at = f.out.find("BESTSHOT"); at != std::string::npos;
           at = f.out.find("BESTSHOT", at + 1))
        ++shots;
      EXPECT_EQ(shots, kMoves) << what << ": " << f.out;
      std::vector<std::string> lines;
      std::istringstream err(f.err);
      for (std::string line; std::getline(err, line);) lines.push_back(line);
      std::vector<std::string> tallies, decisions;
      for (const std::string& line : lines)
        (line.rfind("tally: ", 0) == 0 ? tallies : decisions).push_back(line);
      EXPECT_EQ(tallies, (std::vector<std::string>{"tally: safety stops 1", "tally: safety stops 2",
                                                   "tally: safety stops 3"}))
          << what << ": " << f.err;
      ASSERT_FALSE(decisions.empty()) << what;
      EXPECT_EQ(decisions.back(),
                "curling-ai: 3 moves, 3 safety stops (moves cut short by the clock may not "
                "replay from the seed)")
          << what;
      decisions.pop_back();
      EXPECT_EQ(decisions.size(), verbose ? static_cast<size_t>(kMoves) : 0u)
          << what << ": " << f.err;
      // Each decision in words: cut short, and from samples of its own.
      for (const std::string& line : decisions) {
        EXPECT_EQ(line.rfind("curling-ai: end ", 0), 0u) << line;
        EXPECT_NE(line.find("(safety stop)"), std::string::npos) << line;
        const size_t from = line.find(" from ");
        ASSERT_NE(from, std::string::npos) << line;
        EXPECT_GE(std::stoi(line.substr(from + 6)), 1) << line;
        EXPECT_EQ(line.find("kind "), std::string::npos) << line;
      }
    }
  }
}

TEST(AiProgram, BadUsageExitsTwo) {
  for (const std::vector<std::string>& argv : {std::vector<std::string>{kAi, "--threads", "0"},
                                               {kAi, "--move-time", "x"},
                                               {kAi, "--move-time", "-1"},
                                               {kAi, "--value", "wins"},
                                               {kAi, "--seed", "-3"},
                                               {kAi, "extra"}}) {
    const packet::Finished f = packet::Run(argv, {});
    EXPECT_EQ(f.exit_code, 2) << argv[1];
    EXPECT_FALSE(f.err.empty()) << argv[1];
  }
  EXPECT_EQ(packet::Run({kAi, "--help"}, {}).exit_code, 0);
}

}  // namespace
