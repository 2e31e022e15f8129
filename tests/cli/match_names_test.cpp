// curling-match names unnamed players by their programs, made unique, as a
// tournament does: its titles and tables show the names, its record keeps
// the command lines too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "tests/cli/held_input.h"

namespace {

namespace fs = std::filesystem;

TEST(MatchNames, UnnamedPlayersGoByTheirProgramsMadeUnique) {
  const std::string draw = BASELINE_DRAW_PATH;
  const fs::path record = fs::path(::testing::TempDir()) / "match_names.jsonl";
  struct Case {
    std::vector<std::string> args;
    std::string a, b;
  };
  const Case cases[] = {
      {{draw, draw}, "baseline-draw", "baseline-draw-2"},
      {{draw, BASELINE_RANDOM_PATH}, "baseline-draw", "baseline-random"},
      {{"-b", draw, "--name-a", "mine", BASELINE_RANDOM_PATH}, "mine", "baseline-draw"},
      // A name given that an unnamed player's program would take: kept, and
      // the unnamed player makes way.
      {{draw, draw, "--name-b", "baseline-draw"}, "baseline-draw-2", "baseline-draw"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {MATCH_PATH, "--ends",        "1",           "--seed", "5",
                                     "--record", record.string(), "--isolation", "off"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const cli_test::Ended ended = cli_test::RunWithInputHeld(argv, 60);
    const std::string where = c.a + " / " + c.b;
    // Step 1. The game was played: both players threw their stones.
    ASSERT_EQ(ended.exit_code, 0) << where << ": " << ended.err;
    std::ifstream in(record);
    std::vector<nlohmann::json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_GE(lines.size(), 2u) << where;
    EXPECT_EQ(lines.back()["type"], "result") << where;
    std::set<std::string> threw;
    for (const nlohmann::json& line : lines)
      if (line["type"] == "shot") threw.insert(line["team"].get<std::string>());
    EXPECT_EQ(threw, (std::set<std::string>{"A", "B"})) << where;
    // Step 2. The names shown and recorded, the commands recorded.
    const nlohmann::json& header = lines.front();
    EXPECT_EQ(header["names"]["A"], c.a) << where;
    EXPECT_EQ(header["names"]["B"], c.b) << where;
    EXPECT_NE(header["players"]["A"].get<std::string>().find('/'), std::string::npos) << where;
    EXPECT_NE(header["players"]["B"].get<std::string>().find('/'), std::string::npos) << where;
    EXPECT_NE(ended.out.find("A: " + c.a + " ("), std::string::npos) << ended.out;
    EXPECT_NE(ended.out.find("B: " + c.b + " ("), std::string::npos) << ended.out;
  }
}

}  // namespace
