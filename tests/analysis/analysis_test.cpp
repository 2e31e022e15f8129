// The analysis of one shot: a mark comes from the shot sent, not from where
// the error took it; values repeat across seeds and budgets within their
// standard errors; on the hammer's last stones the loss agrees with the
// benchmark's stored best shots.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/shot_analysis.h"
#include "rules/sheet.h"
#include "tools/regret/benchmark_file.h"

namespace analysis {
namespace {

constexpr double kNoise = 0.145;

// The hammer's last stone of a tied last end, the other side's stone on the
// button: making the shot wins, a throw-away gives up a steal and the game.
ShotToAnalyse LastStoneOfTiedGame(ShotVelocity sent) {
  ShotToAnalyse shot;
  shot.end = 9;
  shot.shot = 15;
  shot.team = "B";
  shot.before.shot_num = 15;
  shot.before.current_end = 9;
  shot.before.last_end = 9;
  shot.before.turn_flag = 1;
  shot.before.stones[14] = {static_cast<float>(sheet::kTeeX), static_cast<float>(sheet::kTeeY)};
  shot.sent = sent;
  shot.after = shot.before;
  shot.after.shot_num = 16;
  return shot;
}

RecordedGame Standard() {
  RecordedGame game;
  game.noise = kNoise;
  game.players = {"a", "b"};
  return game;
}

ShotVelocity ThrowAway() {
  ShotVelocity v{};
  CreateShot({static_cast<float>(sheet::kTeeX), 20.0f, 0}, &v);
  return v;
}

TEST(ShotAnalysis, MarksComeFromTheShotSentNotFromTheError) {
  AnalysisSettings settings;
  settings.move_time_ms = 100;
  // Step 1. A throw-away gives the game away: a blunder, whatever happened.
  const ShotToAnalyse thrown_away = LastStoneOfTiedGame(ThrowAway());
  const ShotAnalysis blunder = AnalyseShot(thrown_away, Standard(), settings);
  EXPECT_EQ(blunder.mark, Mark::kBlunder);
  EXPECT_FALSE(blunder.sent_is_best);
  EXPECT_GT(blunder.loss.win.mean, 0.5);
  EXPECT_NEAR(blunder.sent.win.mean, 0.0, 1e-9);  // the steal always stands
  EXPECT_GT(blunder.loss.points.mean, 1.0);
  // Step 2. The best shot sent, which the error spoiled (its stone gone,
  // theirs on the button): a good shot, in a lost position.
  ShotToAnalyse spoiled = LastStoneOfTiedGame(blunder.best_velocity);
  const ShotAnalysis good = AnalyseShot(spoiled, Standard(), settings);
  EXPECT_EQ(good.mark, Mark::kGood);
  EXPECT_LT(good.loss.win.mean, kInaccuracyLoss);
  EXPECT_NEAR(good.after.win.mean, 0.0, 1e-9);
  EXPECT_GT(good.sent.win.mean, 0.5);
  EXPECT_GE(good.best.win.mean, good.sent.win.mean);
}

TEST(ShotAnalysis, ValuesRepeatAcrossSeedsAndBudgets) {
  // Stone 9 of the fifth end, stones in play: a valuation with rollouts.
  ShotToAnalyse shot = LastStoneOfTiedGame(ThrowAway());
  shot.end = 4;
  shot.shot = 9;
  shot.before.shot_num = 9;
  shot.before.current_end = 4;
  shot.before.stones[2] = {2.2f, 4.6f};
  shot.before.stones[5] = {2.6f, 7.0f};
  shot.before.stones[8] = {2.5f, 5.2f};
  ShotVelocity draw{};
  CreateShot({static_cast<float>(sheet::kTeeX), static_cast<float>(sheet::kTeeY), 1}, &draw);
  shot.sent = draw;
  shot.after = shot.before;
  shot.after.shot_num = 10;
  const auto close = [](const Estimate& a, const Estimate& b) {
    const double se = std::hypot(a.standard_error, b.standard_error);
    EXPECT_GT(se, 0.0);
    EXPECT_LT(std::abs(a.mean - b.mean), 4.0 * se) << a.mean << " against " << b.mean;
  };
  AnalysisSettings one, other;
  one.move_time_ms = other.move_time_ms = 50;
  one.samples = other.samples = 400;
  other.seed = 2;
  const ShotAnalysis a = AnalyseShot(shot, Standard(), one);
  const ShotAnalysis b = AnalyseShot(shot, Standard(), other);
  close(a.sent.win, b.sent.win);
  close(a.sent.points, b.sent.points);
  close(a.after.points, b.after.points);
  // A larger budget may find a better shot, never a worse one by more than
  // the samples' error.
  AnalysisSettings longer = one;
  longer.move_time_ms = 200;
  const ShotAnalysis c = AnalyseShot(shot, Standard(), longer);
  EXPECT_DOUBLE_EQ(c.sent.win.mean, a.sent.win.mean);  // the same samples of the same shot
  EXPECT_GT(c.best.win.mean, a.best.win.mean - 4.0 * std::hypot(a.best.win.standard_error,
                                                                c.best.win.standard_error));
}

// On the benchmark's last stones, the stored best shot sent loses nothing
// to the analysis's best, in points: the two agree on what the best is worth.
TEST(ShotAnalysis, AgreesWithTheStoredBestShotsOnLastStones) {
  const auto answers = regret::ReadRows(std::string(BENCHMARK_ANSWERS), &regret::ParseAnswer);
  constexpr size_t kPositions = 8;
  ASSERT_GE(answers.size(), kPositions);
  AnalysisSettings settings;
  settings.samples = 2000;
  double total = 0.0;
  for (size_t i = 0; i < kPositions; ++i) {
    const regret::Answer& answer = answers[i];
    ShotToAnalyse shot;
    shot.end = answer.position.state.current_end;
    shot.shot = answer.position.state.shot_num;
    shot.team = "B";
    shot.before = answer.position.state;
    for (const int points : answer.position.earlier_ends) shot.lead += points;
    shot.sent = answer.best;
    shot.after = shot.before;
    ++shot.after.shot_num;
    const ShotAnalysis analysed = AnalyseShot(shot, Standard(), settings);
    // The stored best, valued here on other samples, is worth what the
    // benchmark says.
    EXPECT_NEAR(analysed.sent.points.mean, answer.value.mean,
                0.05 + 3.0 * analysed.sent.points.standard_error)
        << answer.position.id;
    total += analysed.loss.points.mean;
  }
  EXPECT_LT(total / kPositions, 0.05);
}

}  // namespace
}  // namespace analysis
