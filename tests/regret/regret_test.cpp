// The regret benchmark's parts: positions read from a match record, the
// files' round trip, and the oracle on a position whose best shot is known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record/match_record.h"
#include "regret/benchmark_file.h"
#include "regret/oracle_search.h"

namespace regret {
namespace {

// A shot line of a format 2 record: stone 0 at (x0, 4.88), the others out of play.
std::string ShotLine(int end, int shot, const char* team, float x0) {
  std::string stones = "[[" + std::to_string(x0) + ",4.88]";
  for (int i = 1; i < 16; ++i) stones += ",[0.0,0.0]";
  const std::string velocity = R"({"vx":0.1,"vy":-2.4,"curl":0})";
  return std::string(R"({"type":"shot","end":)") + std::to_string(end) + R"(,"shot":)" +
         std::to_string(shot) + R"(,"team":")" + team + R"(","sent":)" + velocity +
         R"(,"seed":1,"played":)" + velocity + R"(,"void":false,"time_ms":5,"stones":)" + stones +
         "]}";
}

TEST(BenchmarkFile, PositionsBeforeTheLastStoneOfEveryEnd) {
  // Two ends of a four-end game: B has the hammer in the first (A throws
  // stone 14) and scores 2; A has it in the second, cut short after stone 14.
  std::vector<std::string> lines = {
      R"({"type":"match","format":2,"players":{"A":"/x/bin/one --seed 3","B":"two"},)"
      R"("options":{"ends":4,"time_ms":1000,"noise":0.145,"seed":1,"rules":"standard"}})"};
  for (int shot = 0; shot < 16; ++shot)
    lines.push_back(ShotLine(0, shot, shot % 2 == 0 ? "A" : "B", shot == 14 ? 3.0f : 1.0f));
  lines.push_back(R"({"type":"end","end":0,"hammer":"B","next_hammer":"A","points":{"A":0,"B":2},)"
                  R"("totals":{"A":0,"B":2},"clock_ms":{"A":900,"B":900}})");
  for (int shot = 0; shot < 15; ++shot)
    lines.push_back(ShotLine(1, shot, shot % 2 == 0 ? "B" : "A", 2.5f));
  const auto positions = PositionsFromRecord(record::ReadRecord(lines), "game");
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0].id, "game end 0");
  EXPECT_EQ(positions[0].hammer, "two");
  EXPECT_EQ(positions[0].state.stones[0].x, 3.0f);  // after stone 14, not 13 or 15
  EXPECT_TRUE(positions[0].earlier_ends.empty());
  EXPECT_EQ(positions[1].hammer, "one --seed 3");
  EXPECT_EQ(positions[1].earlier_ends, std::vector<int>{-2});  // the hammer's view
  EXPECT_EQ(positions[1].state.shot_num, kLastStone);
  EXPECT_EQ(positions[1].state.last_end, 3);
  EXPECT_EQ(positions[1].state.turn_flag, 1);
}

TEST(BenchmarkFile, AnswersReadBackExactlyAndBadLinesAreNamed) {
  Answer a;
  a.position.id = "g end 1";
  a.position.hammer = "p";
  a.position.state.shot_num = kLastStone;
  a.position.state.current_end = 1;
  a.position.state.last_end = 9;
  a.position.state.stones[3] = StonePosition{2.123456789f, 4.987654321f};
  a.position.earlier_ends = {1, -2};
  a.target = ShotTarget{2.1f, -40.3f, 1};
  CreateShot(a.target, &a.best);
  a.set = SampleSet{7, 0.145};
  a.value = Estimate{1.25, 0.01, 8192};
  const Answer b = ParseAnswer(AnswerLine(a));
  EXPECT_EQ(b.position.state.stones[3].x, a.position.state.stones[3].x);
  EXPECT_EQ(b.position.state.stones[3].y, a.position.state.stones[3].y);
  EXPECT_EQ(b.best.vx, a.best.vx);
  EXPECT_EQ(b.best.vy, a.best.vy);
  EXPECT_EQ(b.position.earlier_ends, a.position.earlier_ends);
  EXPECT_EQ(b.set.seed, 7u);
  EXPECT_THROW(ParseAnswer(R"({"id":"x"})"), std::exception);
  EXPECT_THROW(ParsePosition("not json"), std::exception);
}

TEST(Oracle, FindsTheTakeoutOfALoneStoneOnTheTee) {
  // The other side's one stone on the button: a hit and stay scores one
  // (the full search finds 0.81 a shot, with a hit).
  GameState position{};
  position.shot_num = kLastStone;
  position.last_end = 9;
  position.turn_flag = 1;
  position.stones[0] = StonePosition{2.375f, 4.88f};
  OracleSettings settings;
  settings.threads = 2;
  settings.screen_samples = 8;
  settings.keep_after_screen = 40;
  settings.second_samples = 64;
  settings.keep_to_refine = 3;
  settings.refine_samples = 128;
  settings.final_samples = 1024;
  const OracleResult found = FindBestLastStone(position, settings);
  EXPECT_GT(found.value.mean, 0.75);
  EXPECT_LT(found.target.y, 2.0f);  // a hit: rests behind the back line if nothing is struck
  // Its value holds on samples that did not choose it.
  std::vector<int8_t> points(4096);
  SamplePointsInto(position, found.velocity, SampleSet{99, 0.145}, 0, points);
  const Estimate independent = SummarisePoints(points);
  EXPECT_NEAR(independent.mean, found.value.mean,
              4 * (independent.standard_error + found.value.standard_error) + 0.02);
}

TEST(LastStone, PairedSamplesShareTheirErrors) {
  // The same shot valued twice on one set is the same; the paired
  // difference of a shot with itself is exactly zero.
  GameState position{};
  position.shot_num = kLastStone;
  position.turn_flag = 1;
  position.stones[0] = StonePosition{2.3f, 4.7f};
  ShotVelocity draw{};
  CreateShot(ShotTarget{2.375f, 4.88f, 0}, &draw);
  std::vector<int8_t> a(512), b(512), other_set(512);
  SamplePointsInto(position, draw, SampleSet{5, 0.145}, 0, a);
  SamplePointsInto(position, draw, SampleSet{5, 0.145}, 0, b);
  SamplePointsInto(position, draw, SampleSet{6, 0.145}, 0, other_set);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, other_set);
  EXPECT_EQ(PairedDifference(a, b).mean, 0.0);
  EXPECT_EQ(PairedDifference(a, b).standard_error, 0.0);
}

}  // namespace
}  // namespace regret
