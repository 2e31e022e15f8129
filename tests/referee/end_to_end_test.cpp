// curling-match as a user runs it: the bundled player against itself, the
// same seed giving the same record, and the record replaying exactly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "referee/rules.h"
#include "sim/simulator.h"
#include "tests/support/packet_process.h"

namespace {

// MATCH_PATH and MOCK_PLAYER_PATH must be defined by the build as macros; the bundled player is
// looked up in kMatch's directory.
const std::string kMatch = MATCH_PATH;
const std::string kMock = MOCK_PLAYER_PATH;

struct MatchRun {
  packet::Finished finished;
  std::vector<nlohmann::json> record;
};

// Runs the match program with the given arguments plus --record into a temporary JSON-lines file,
// reads each line back as one JSON value and deletes the file. The name depends only on the
// process id, so every call in this process reuses one path and calls must not overlap.
MatchRun Match(std::vector<std::string> args) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("match_" + std::to_string(::getpid()) + ".jsonl");
  args.insert(args.begin(), kMatch);
  args.push_back("--record");
  args.push_back(path.string());
  MatchRun run;
  run.finished = packet::Run(args, {}, {}, 60.0);
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) run.record.push_back(nlohmann::json::parse(line));
  // Removing the file keeps the next call, which writes to the same path, from reading this run's
  // lines.
  std::filesystem::remove(path);
  return run;
}

// The record without what depends on the machine's speed.
std::vector<nlohmann::json> WithoutTimings(std::vector<nlohmann::json> record) {
  // Each line loses time_ms and clock_ms, so the comparison keeps only values the seed decides.
  for (auto& line : record) {
    line.erase("time_ms");
    line.erase("clock_ms");
  }
  return record;
}

TEST(EndToEnd, BundledPlayerAgainstItselfPlaysTheWholeMatch) {
  const MatchRun run = Match({"--seed", "5"});
  EXPECT_EQ(run.finished.exit_code, 0) << run.finished.err;
  ASSERT_FALSE(run.record.empty());
  const auto& result = run.record.back();
  EXPECT_EQ(result["type"], "result");
  EXPECT_TRUE(result["reason"] == "score" || result["reason"] == "draw") << result.dump();
  int ends = 0, shots = 0;
  for (const auto& line : run.record) {
    ends += line["type"] == "end";
    shots += line["type"] == "shot";
  }
  // Ten ends is the standard default; a tied game adds extra ends, so more than ten may appear.
  EXPECT_GE(ends, 10);
  EXPECT_EQ(shots, 16 * ends);
  // Progress and the scoreboard on standard output.
  EXPECT_NE(run.finished.out.find("end 10/"), std::string::npos) << run.finished.out;
  EXPECT_NE(run.finished.out.find("Total"), std::string::npos);
  EXPECT_NE(run.finished.out.find("Result: "), std::string::npos);
}

TEST(EndToEnd, SameSeedSameRecord) {
  const MatchRun first = Match({"--seed", "11", "--ends", "3", "--quiet"});
  const MatchRun second = Match({"--seed", "11", "--ends", "3", "--quiet"});
  const MatchRun other = Match({"--seed", "12", "--ends", "3", "--quiet"});
  // Three ends give 48 shot lines plus the header, end and result lines, so 40 or fewer means the
  // match stopped early.
  ASSERT_GT(first.record.size(), 40u);
  EXPECT_EQ(WithoutTimings(first.record), WithoutTimings(second.record));
  EXPECT_NE(WithoutTimings(first.record), WithoutTimings(other.record));
  EXPECT_EQ(first.finished.out, second.finished.out);
  EXPECT_EQ(first.finished.out.find("end 1/"), std::string::npos);  // --quiet
}

TEST(EndToEnd, RecordReplaysThroughTheLibraryWithoutError) {
  // The bundled player opens each end with a centre guard; a player that
  // throws every stone hard down the centre line removes it: void shots.
  const std::string player =
      (std::filesystem::path(kMatch).parent_path() / "curling-player").string();
  // Team A is the bundled curling-player found beside the match program, and team B is the mock in
  // hitter mode.
  const MatchRun run = Match({player, kMock + " hitter", "--seed", "3", "--ends", "4"});
  ASSERT_FALSE(run.record.empty());
  GameState state{};
  int replayed = 0, voids = 0;
  for (const auto& line : run.record) {
    if (line["type"] != "shot") continue;
    const int shot = line["shot"];
    // Shot 0 opens an end, so the replay restarts from a default GameState and rebuilds the board
    // one shot at a time.
    if (shot == 0) state = GameState{};
    state.shot_num = shot;
    state.current_end = line["end"];
    const GameState before = state;
    const ShotVelocity played{line["played"]["vx"].get<float>(), line["played"]["vy"].get<float>(),
                              line["played"]["curl"].get<uint8_t>()};
    // The recorded played velocity already carries the match's noise, so it is simulated with zero
    // noise; a negative return fails the test.
    ASSERT_GE(Simulation(&state, played, 0.0f, 0, -1), 0);
    // A void shot must really break the free guard zone, and the board then becomes what
    // VoidedShot derives from the positions before and after the shot.
    if (line["void"].get<bool>()) {
      ++voids;
      EXPECT_TRUE(referee::BreaksFreeGuardZone(before, state));
      state = referee::VoidedShot(before, state);
    }
    for (int i = 0; i < 16; ++i) {
      // Exact float equality: the replay must reproduce the recorded positions bit for bit.
      ASSERT_EQ(state.stones[i].x, line["stones"][i][0].get<float>()) << line.dump();
      ASSERT_EQ(state.stones[i].y, line["stones"][i][1].get<float>()) << line.dump();
    }
    ++replayed;
  }
  // Four ends of 16 stones make 64 shot lines, so seed 3 must finish without an extra end.
  EXPECT_EQ(replayed, 64);
  EXPECT_GT(voids, 0);
}

TEST(EndToEnd, TwoDifferentProgramsAndBadUsage) {
  const MatchRun mixed = Match({kMock + " good", "--ends", "2", "--quiet"});
  EXPECT_EQ(mixed.finished.exit_code, 0);
  EXPECT_EQ(mixed.record.front()["players"]["A"], kMock + " good");
  EXPECT_EQ(mixed.record.back()["type"], "result");

  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each bad invocation must exit with status 2 and name its problem on standard error.
  const Case cases[] = {
      {{"/no/such/player"}, "no such program"},
      {{"--ends", "11"}, "--ends"},
      {{"--noise", "x"}, "--noise"},
      {{"--time", "-3"}, "--time"},
      {{"--time", "1e300"}, "--time"},
      {{"--seed", "abc"}, "--seed"},
      {{"a", "b", "c"}, "not expected"},
      {{"'unterminated"}, "cannot read command line"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {kMatch};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const packet::Finished f = packet::Run(args, {});
    EXPECT_EQ(f.exit_code, 2) << c.message;
    EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
  }
  // --help exits 0 and documents --record on standard output.
  const packet::Finished help = packet::Run({kMatch, "--help"}, {});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--record"), std::string::npos);
}

}  // namespace
