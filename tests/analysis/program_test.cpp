// curling-analyse on records of real games, standard and mixed doubles: a
// line for every shot of the record, in its order, a header and a summary;
// one chance to win for each position, whichever line shows it; bad usage
// refused. curling-match --analyse: the analysed report of a game with
// named players, and an analysis that fails said, with status 1.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/packet_process.h"

namespace {

namespace fs = std::filesystem;

const std::string kMatch = MATCH_PATH;
const std::string kAnalyse = ANALYSE_PATH;
const std::string kReport = REPORT_PATH;

std::vector<nlohmann::json> ReadLines(const std::string& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of the test's own, empty.
std::string Folder(const std::string& name) {
  std::string folder = ::testing::TempDir() + "/" + name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::all);
  return folder;
}

// Both players of a record threw: it has shot lines of both teams.
void ExpectBothPlayersThrew(const std::string& record) {
  bool threw[2] = {false, false};
  for (const nlohmann::json& line : ReadLines(record))
    if (line["type"] == "shot") threw[line["team"] == "A" ? 0 : 1] = true;
  EXPECT_TRUE(threw[0] && threw[1]) << record;
}

// The position a shot left is the one the next shot is thrown from: its
// chance to win, for the same team, is the same on both lines within 0.05
// and three standard errors of the two.
void ExpectOneChanceAPosition(const std::vector<nlohmann::json>& analysis) {
  const auto for_a = [](const nlohmann::json& line, const char* part) {
    const double win = line[part]["win"].get<double>();
    return line["team"] == "A" ? win : 1.0 - win;
  };
  for (size_t i = 1; i + 2 < analysis.size(); ++i) {
    const nlohmann::json& shot = analysis[i];
    const nlohmann::json& next = analysis[i + 1];
    const double se =
        std::hypot(shot["after"]["win_se"].get<double>(), next["before"]["win_se"].get<double>());
    EXPECT_NEAR(for_a(shot, "after"), for_a(next, "before"), 0.05 + 3.0 * se)
        << "after end " << shot["end"] << " shot " << shot["shot"] << ", before end " << next["end"]
        << " shot " << next["shot"];
  }
}

TEST(AnalyseProgram, ALineForEveryShotOfRealGames) {
  const std::string folder = ::testing::TempDir() + "/analyse-records";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  for (const char* rules : {"standard", "mixed-doubles"}) {
    const std::string record = folder + "/" + rules + ".jsonl";
    const packet::Finished game =
        packet::Run({kMatch, "--quiet", "--rules", rules, "--ends", "2", "--seed", "4", "--record",
                     record, BASELINE_GREEDY_PATH, BASELINE_DRAW_PATH},
                    {}, {}, 60.0);
    ASSERT_EQ(game.exit_code, 0) << game.err;
  }
  // Both records at once, each analysis beside its record.
  const packet::Finished f =
      packet::Run({kAnalyse, folder, "--move-time", "20", "--samples", "20", "--concurrency", "2"},
                  {}, {}, 300.0);
  ASSERT_EQ(f.exit_code, 0) << f.err;
  for (const char* rules : {"standard", "mixed-doubles"}) {
    const std::vector<nlohmann::json> record = ReadLines(folder + "/" + rules + ".jsonl");
    const std::vector<nlohmann::json> analysis =
        ReadLines(folder + "/" + rules + ".analysis.jsonl");
    ASSERT_GE(analysis.size(), 2u) << rules;
    EXPECT_EQ(analysis.front()["type"], "analysis");
    EXPECT_EQ(analysis.front()["rules"], rules);
    EXPECT_EQ(analysis.back()["type"], "summary");
    size_t at = 1;
    int shots_of_a = 0;
    for (const nlohmann::json& line : record) {
      if (line["type"] != "shot") continue;
      ASSERT_LT(at, analysis.size() - 1) << rules;
      const nlohmann::json& shot = analysis[at++];
      EXPECT_EQ(shot["end"], line["end"]);
      EXPECT_EQ(shot["shot"], line["shot"]);
      EXPECT_EQ(shot["team"], line["team"]);
      for (const char* part : {"before", "sent", "after"}) {
        EXPECT_GE(shot[part]["win"].get<double>(), 0.0) << part;
        EXPECT_LE(shot[part]["win"].get<double>(), 1.0) << part;
      }
      EXPECT_GE(shot["loss"]["win"].get<double>(), 0.0);
      EXPECT_GE(shot["before"]["win"].get<double>(), shot["sent"]["win"].get<double>());
      shots_of_a += line["team"] == "A" ? 1 : 0;
    }
    EXPECT_EQ(at, analysis.size() - 1) << rules;
    ExpectOneChanceAPosition(analysis);
    EXPECT_EQ(analysis.back()["players"]["A"]["shots"], shots_of_a) << rules;
    // Mixed doubles: five delivered stones a team an end, from stone 2.
    if (std::string(rules) == "mixed-doubles") {
      const size_t ends = record.back()["points"]["A"].size();
      EXPECT_EQ(analysis[1]["shot"], 2);
      EXPECT_EQ(shots_of_a, static_cast<int>(5 * ends));
    }
  }
}

TEST(AnalyseProgram, APositionHasOneChanceToWinWhicheverLineShowsIt) {
  // curling-ai against baseline-greedy: the hammer's last stones, where a
  // cheap model of the next stone and the search's best part most.
  const std::string folder = Folder("analyse-one-chance");
  const std::string record = folder + "/game.jsonl";
  const packet::Finished game =
      packet::Run({kMatch, "--quiet", "--ends", "3", "--seed", "7", "--record", record, "-a",
                   std::string(AI_PATH) + " --move-time 20", "-b", BASELINE_GREEDY_PATH},
                  {}, {}, 120.0);
  ASSERT_EQ(game.exit_code, 0) << game.err;
  ExpectBothPlayersThrew(record);
  const std::string analysis = folder + "/game.analysis.jsonl";
  const packet::Finished f = packet::Run(
      {kAnalyse, record, "--move-time", "20", "--samples", "100", "--quiet"}, {}, {}, 300.0);
  ASSERT_EQ(f.exit_code, 0) << f.err;
  const std::vector<nlohmann::json> lines = ReadLines(analysis);
  ASSERT_GE(lines.size(), 3u * 16u + 2u);
  ExpectOneChanceAPosition(lines);
}

TEST(AnalyseProgram, AMatchWithNamedPlayersWritesItsAnalysedReport) {
  const std::string folder = Folder("analyse-named-match");
  const std::string record = folder + "/game.jsonl";
  const std::string report = folder + "/game.html";
  const packet::Finished game =
      packet::Run({kMatch, "--quiet", "--ends", "1", "--seed", "3", "--name-a", "greedy",
                   "--name-b", "draw", "--record", record, "--report", report, "--analyse",
                   "--analyse-move-time", "5", BASELINE_GREEDY_PATH, BASELINE_DRAW_PATH},
                  {}, {}, 300.0);
  ASSERT_EQ(game.exit_code, 0) << game.err;
  EXPECT_EQ(game.err.find("analysis failed"), std::string::npos) << game.err;
  ExpectBothPlayersThrew(record);
  // The analysis names the players by name and the record by its content,
  // and the page holds it.
  const std::vector<nlohmann::json> analysis = ReadLines(folder + "/game.analysis.jsonl");
  ASSERT_FALSE(analysis.empty());
  EXPECT_EQ(analysis.front()["players"], (nlohmann::json{{"A", "greedy"}, {"B", "draw"}}));
  EXPECT_EQ(analysis.front()["record_digest"].get<std::string>().size(), 16u);
  EXPECT_NE(ReadText(report).find("id=\"analysis\""), std::string::npos);
  // curling-report takes the same analysis with the record.
  const std::string again = folder + "/again.html";
  const packet::Finished f = packet::Run(
      {kReport, record, "--analysis", folder + "/game.analysis.jsonl", "-o", again}, {}, {}, 60.0);
  EXPECT_EQ(f.exit_code, 0) << f.err;
  EXPECT_NE(ReadText(again).find("id=\"analysis\""), std::string::npos);
}

TEST(AnalyseProgram, AMatchWhoseAnalysisFailsSaysWhyAndExitsOne) {
  // curling-match runs the curling-analyse beside it: a copy of it beside a
  // stand-in that fails, or writes what is not an analysis.
  struct Case {
    const char* name;
    const char* script;
    const char* why;
  };
  const Case cases[] = {
      {"it fails", "echo 'out of luck' >&2; exit 3", "curling-analyse exited with status 3"},
      {"it writes no analysis", "echo '{\"type\": \"nonsense\"}' > \"$3\"",
       "line 1: not the header of a game's analysis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = Folder("analyse-failing-match");
    fs::create_directories(folder + "/bin");
    fs::copy_file(kMatch, folder + "/bin/curling-match");
    fs::create_directory_symlink(fs::path(kMatch).parent_path().parent_path() / "lib",
                                 folder + "/lib");
    std::ofstream(folder + "/bin/curling-analyse") << "#!/bin/sh\n" << c.script << "\n";
    fs::permissions(folder + "/bin/curling-analyse", fs::perms::owner_all);
    const std::string record = folder + "/game.jsonl";
    const std::string report = folder + "/game.html";
    const packet::Finished game =
        packet::Run({folder + "/bin/curling-match", "--quiet", "--ends", "1", "--seed", "3",
                     "--name-a", "greedy", "--name-b", "draw", "--record", record, "--report",
                     report, "--analyse", BASELINE_GREEDY_PATH, BASELINE_DRAW_PATH},
                    {}, {}, 120.0);
    EXPECT_EQ(game.exit_code, 1) << game.err;
    ExpectBothPlayersThrew(record);
    EXPECT_NE(game.err.find("the analysis failed ("), std::string::npos) << game.err;
    EXPECT_NE(game.err.find(c.why), std::string::npos) << game.err;
    EXPECT_NE(game.err.find("the report " + report + " is written without it"), std::string::npos)
        << game.err;
    // The report of the record alone is there.
    const std::string page = ReadText(report);
    EXPECT_NE(page.find("id=\"record\""), std::string::npos);
    EXPECT_EQ(page.find("id=\"analysis\""), std::string::npos);
  }
}

TEST(AnalyseProgram, BadUsageExitsTwo) {
  for (const std::vector<std::string>& argv : {std::vector<std::string>{kAnalyse},
                                               {kAnalyse, "x.jsonl", "--move-time", "0"},
                                               {kAnalyse, "a.jsonl", "b.jsonl", "-o", "both.jsonl"},
                                               {kAnalyse, "--samples", "x"}}) {
    const packet::Finished f = packet::Run(argv, {});
    EXPECT_EQ(f.exit_code, 2) << argv.size();
    EXPECT_FALSE(f.err.empty());
  }
  // A file that is not a record: bad input, refused before any work.
  const std::string bad = ::testing::TempDir() + "/not-a-record.jsonl";
  std::ofstream(bad) << "{\"type\":\"nonsense\"}\n";
  const packet::Finished f = packet::Run({kAnalyse, bad}, {});
  EXPECT_EQ(f.exit_code, 2);
  EXPECT_NE(f.err.find("not-a-record.jsonl"), std::string::npos) << f.err;
}

}  // namespace
