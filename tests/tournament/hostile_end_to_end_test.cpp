// curling-tournament among text it cannot trust: names made of escape
// sequences, in its table, its messages and its merges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/tournament/tournament_runs.h"

namespace {

using namespace tournament_tests;
namespace fs = std::filesystem;

TEST(HostileName, TextFromOutsideReachesTheTerminalWithItsControlCharactersShown) {
  const Folder folder("tournament_escapes");
  // A player whose program's name (and so the player's) clears the screen,
  // and who crashes, so that its name is in the failures too.
  const std::string evil = folder / "evil\x1b[2J";
  fs::create_symlink(kMock, evil);
  const std::string results = folder / "r.jsonl";
  const packet::Finished run = Tournament({"'" + evil + "' crash_on_go", kMock + " good", "--games",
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
  EXPECT_NE(refused.err.find("unknown player z\\x1B]0;owned\\x07\\x7F"), std::string::npos)
      << refused.err;
  for (const std::string& text : {run.out, run.err, merged.out, merged.err, refused.err})
    for (const char c : {'\x1b', '\x07', '\x7f'})
      EXPECT_EQ(text.find(c), std::string::npos) << static_cast<int>(c) << " in " << text;
}

}  // namespace
