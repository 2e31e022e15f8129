// curling-analyse on records of real games, standard and mixed doubles: a
// line for every shot of the record, in its order, a header and a summary;
// bad usage refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/packet_process.h"

namespace {

const std::string kMatch = MATCH_PATH;
const std::string kAnalyse = ANALYSE_PATH;

std::vector<nlohmann::json> ReadLines(const std::string& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
  return lines;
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
    EXPECT_EQ(analysis.back()["players"]["A"]["shots"], shots_of_a) << rules;
    // Mixed doubles: five delivered stones a team an end, from stone 2.
    if (std::string(rules) == "mixed-doubles") {
      const size_t ends = record.back()["points"]["A"].size();
      EXPECT_EQ(analysis[1]["shot"], 2);
      EXPECT_EQ(shots_of_a, static_cast<int>(5 * ends));
    }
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
