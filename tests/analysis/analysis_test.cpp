// The analysis of one shot: a mark comes from the shot sent, not from where
// the error took it; values repeat across seeds and budgets within their
// standard errors; on the hammer's last stones the loss agrees with the
// benchmark's stored best shots. A side that cannot catch up is shown
// lost; a position between two shots has one chance to win; and the
// digest that ties an analysis to its record follows the game, not names.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysed_game.h"
#include "analysis/shot_analysis.h"
#include "record/record_digest.h"
#include "regret/benchmark_file.h"
#include "rules/mixed_doubles.h"
#include "rules/rule_set.h"
#include "rules/sheet.h"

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
  shot.before.stones[14] = {static_cast<float>(rules::sheet::kTeeX),
                            static_cast<float>(rules::sheet::kTeeY)};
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
  CreateShot({static_cast<float>(rules::sheet::kTeeX), 20.0f, 0}, &v);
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
  CreateShot({static_cast<float>(rules::sheet::kTeeX), static_cast<float>(rules::sheet::kTeeY), 1},
             &draw);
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

// The most a side scores in an end: every stone of its own counting (of the
// stones in play, 0 to the last delivered, half are each side's).
int MostPointsOfAnEnd(rules::RuleSet rules) { return (rules::LastDeliveredStone(rules) + 1) / 2; }

// What the side throwing `state`'s next stone can still score: its stones in
// play and still to come in this end, and a whole end's for each end after.
int CanStillScore(const GameState& state, rules::RuleSet rules, int side) {
  int stones = 0;
  for (int k = side; k <= rules::LastDeliveredStone(rules); k += 2) {
    const bool in_play = state.stones[k].x != 0.0f || state.stones[k].y != 0.0f;
    stones += k >= state.shot_num || in_play ? 1 : 0;
  }
  return stones + MostPointsOfAnEnd(rules) * (state.last_end - state.current_end);
}

TEST(ShotAnalysis, ASideThatCannotCatchUpIsShownLostAndItsOpponentWon) {
  struct Case {
    const char* name;
    rules::RuleSet rules;
    int end, last_end, shot;
  };
  const Case cases[] = {
      {"the last end, the last stone but one", rules::RuleSet::kStandard, 9, 9, 14},
      {"the last end, its first stone", rules::RuleSet::kStandard, 7, 7, 0},
      {"an end before the last", rules::RuleSet::kStandard, 8, 9, 5},
      {"mixed doubles, an end before the last", rules::RuleSet::kMixedDoubles, 6, 7, 3},
      {"mixed doubles, the last end", rules::RuleSet::kMixedDoubles, 7, 7, 10},
  };
  AnalysisSettings settings;
  settings.move_time_ms = 20;
  settings.samples = 40;
  for (const Case& c : cases) {
    // Step 1. The position: a stone of each side in the house, and in mixed
    // doubles the end's positioned stones.
    ShotToAnalyse shot;
    shot.end = c.end;
    shot.shot = c.shot;
    shot.before.shot_num = c.shot;
    shot.before.current_end = c.end;
    shot.before.last_end = c.last_end;
    shot.before.turn_flag = static_cast<uint8_t>(c.shot % 2);
    const auto place = [&](int k, double x, double y) {
      if (k >= 0 && k < c.shot)
        shot.before.stones[k] = {static_cast<float>(x), static_cast<float>(y)};
    };
    place(c.shot - 1, rules::sheet::kTeeX + 0.3, rules::sheet::kTeeY);
    place(c.shot - 2, rules::sheet::kTeeX - 0.5, rules::sheet::kTeeY + 0.4);
    if (c.rules == rules::RuleSet::kMixedDoubles) {
      place(rules::mixed_doubles::kGuardStone, rules::sheet::kTeeX, rules::mixed_doubles::kGuardY);
      place(rules::mixed_doubles::kHouseStone, rules::sheet::kTeeX, rules::mixed_doubles::kHouseY);
    }
    ShotVelocity draw{};
    CreateShot(
        {static_cast<float>(rules::sheet::kTeeX), static_cast<float>(rules::sheet::kTeeY), 1},
        &draw);
    shot.sent = draw;
    shot.after = shot.before;
    shot.after.shot_num = c.shot + 1;
    RecordedGame game = Standard();
    game.rules = c.rules;
    // Step 2. One point behind what the thrower can still score: lost
    // whatever it throws; one point ahead of what the other side can: won.
    const int side = c.shot % 2;
    for (const bool behind : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (behind ? ", behind" : ", ahead"));
      shot.team = side == 0 ? "A" : "B";
      shot.lead = behind ? -(CanStillScore(shot.before, c.rules, side) + 1)
                         : CanStillScore(shot.before, c.rules, 1 - side) + 1;
      const ShotAnalysis analysed = AnalyseShot(shot, game, settings);
      const double decided = behind ? 0.0 : 1.0;
      EXPECT_NEAR(analysed.best.win.mean, decided, 1e-9);
      EXPECT_NEAR(analysed.sent.win.mean, decided, 1e-9);
      EXPECT_NEAR(analysed.after.win.mean, decided, 1e-9);
      EXPECT_NEAR(analysed.loss.win.mean, 0.0, 1e-9);
    }
  }
}

// Two stones of a last end as one game: the thrower of stone 14, down one
// without the hammer, lying one, and the hammer's last stone after it.
RecordedGame LastTwoStones() {
  RecordedGame game = Standard();
  ShotToAnalyse first;
  first.end = 9;
  first.shot = 14;
  first.team = "A";
  first.lead = -1;
  first.before.shot_num = 14;
  first.before.current_end = 9;
  first.before.last_end = 9;
  first.before.turn_flag = 0;
  first.before.stones[12] = {static_cast<float>(rules::sheet::kTeeX + 0.2),
                             static_cast<float>(rules::sheet::kTeeY)};
  first.before.stones[13] = {static_cast<float>(rules::sheet::kTeeX - 0.9),
                             static_cast<float>(rules::sheet::kTeeY + 0.6)};
  CreateShot({static_cast<float>(rules::sheet::kTeeX), 7.5f, 0}, &first.sent);
  first.after = first.before;
  first.after.shot_num = 15;
  first.after.stones[14] = {static_cast<float>(rules::sheet::kTeeX + 0.1), 7.4f};  // a guard
  ShotToAnalyse last = first;
  last.shot = 15;
  last.team = "B";
  last.lead = 1;
  last.before = first.after;
  last.before.turn_flag = 1;
  CreateShot({static_cast<float>(rules::sheet::kTeeX), static_cast<float>(rules::sheet::kTeeY), 1},
             &last.sent);
  last.after = last.before;
  last.after.shot_num = 16;
  game.shots = {first, last};
  return game;
}

TEST(AnalysedGame, ThePositionBetweenTwoShotsHasOneChanceToWin) {
  const RecordedGame game = LastTwoStones();
  AnalysisSettings settings;
  settings.move_time_ms = 50;
  int steps = 0;
  const std::vector<ShotAnalysis> analysed = AnalyseGame(game, settings, [&] { ++steps; });
  ASSERT_EQ(analysed.size(), 2u);
  EXPECT_EQ(steps, 2);
  // The stone 14 left is the stone 15 is thrown from, seen from the other
  // side: the same chance and points, to the sample, with their errors.
  const Worth& left = analysed[0].after;
  const Worth& found = analysed[1].best;
  EXPECT_DOUBLE_EQ(left.win.mean, 1.0 - found.win.mean);
  EXPECT_DOUBLE_EQ(left.points.mean, -found.points.mean);
  EXPECT_DOUBLE_EQ(left.win.standard_error, found.win.standard_error);
  EXPECT_GT(found.win.standard_error, 0.0);
  // The game's last position is the end as it lies: B's stone, moved or not,
  // and the score it gives, exactly.
  const ShotAnalysis alone = AnalyseShot(game.shots[1], game, settings);
  EXPECT_DOUBLE_EQ(analysed[1].after.win.mean, alone.after.win.mean);
  EXPECT_EQ(analysed[1].after.win.standard_error, 0.0);
  // Each shot's own judgement is the shot's alone.
  EXPECT_DOUBLE_EQ(analysed[0].sent.win.mean,
                   AnalyseShot(game.shots[0], game, settings).sent.win.mean);
}

TEST(AnalysedGame, AnEndsLastStoneLeavesTheNextEndsChanceAndItsOwnPoints) {
  // The hammer's last stone of the ninth end, lost to the error, then the
  // first stone of the last: the end's points are known once it is over
  // (A's stone lies one: 1-1), its chance is the next shot's.
  RecordedGame game = LastTwoStones();
  ShotToAnalyse last = game.shots[1];
  last.end = last.before.current_end = last.after.current_end = 8;
  ShotToAnalyse next;
  next.end = 9;
  next.shot = 0;
  next.team = "A";  // B did not score: it keeps the hammer, and A throws first
  next.lead = 0;
  next.before.current_end = next.before.last_end = 9;
  next.before.turn_flag = 0;
  CreateShot({static_cast<float>(rules::sheet::kTeeX), 8.0f, 0}, &next.sent);
  next.after = next.before;
  next.after.shot_num = 1;
  game.shots = {last, next};
  AnalysisSettings settings;
  settings.move_time_ms = 20;
  settings.samples = 40;
  const std::vector<ShotAnalysis> analysed = AnalyseGame(game, settings, {});
  EXPECT_DOUBLE_EQ(analysed[0].after.win.mean, 1.0 - analysed[1].best.win.mean);
  const ShotAnalysis alone = AnalyseShot(last, game, settings);
  EXPECT_DOUBLE_EQ(analysed[0].after.points.mean, alone.after.points.mean);
  EXPECT_EQ(analysed[0].after.points.mean, -1.0);
  EXPECT_EQ(analysed[0].after.points.standard_error, 0.0);
}

// A record's lines, as ReadRecord keeps them, with what the digest must
// follow and what it must not.
record::MatchRecord SmallRecord() {
  record::MatchRecord record;
  record.lines = nlohmann::ordered_json::parse(R"([
    {"type": "match", "format": 4, "version": "curling-match 1",
     "players": {"A": "./ai --fast", "B": "./greedy"}, "names": {"A": "ai", "B": "greedy"},
     "options": {"ends": 1, "time_ms": 5000, "noise": 0.145, "shot_seeds": "public", "seed": 5,
                 "rules": "mixed-doubles"}},
    {"type": "placement", "end": 0, "decider": "B", "placement": "house", "side": null,
     "hammer": "A", "time_ms": 3, "power_plays": {"A": 1, "B": 1},
     "stones": [[2.375, 6.0], [2.375, 4.9]]},
    {"type": "shot", "end": 0, "shot": 2, "team": "B", "sent": {"vx": 0.1, "vy": -2.0, "curl": 1},
     "seed": 77, "played": {"vx": 0.11, "vy": -2.01, "curl": 1}, "void": false, "time_ms": 12,
     "stones": [[2.375, 6.0], [2.375, 4.9], [2.2, 5.1]]},
    {"type": "end", "end": 0, "hammer": "A", "points": {"A": 0, "B": 1},
     "totals": {"A": 0, "B": 1}, "next_decider": "A", "clock_ms": {"A": 4000, "B": 4100}},
    {"type": "result", "winner": "B", "reason": "score", "score": {"A": 0, "B": 1},
     "points": {"A": [0], "B": [1]}, "time_ms": {"A": 1000, "B": 900}}
  ])");
  return record;
}

TEST(RecordDigest, FollowsTheGameAndNotItsNamesOrClocks) {
  using Json = nlohmann::ordered_json;
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    bool same;
  };
  const Case cases[] = {
      {"the players' names", [](Json& l) { l[0]["names"]["A"] = "another"; }, true},
      {"the players' command lines", [](Json& l) { l[0]["players"]["B"] = "./other"; }, true},
      {"the referee's version", [](Json& l) { l[0]["version"] = "curling-match 2"; }, true},
      {"a shot's thinking time", [](Json& l) { l[2]["time_ms"] = 13; }, true},
      {"a placement's thinking time", [](Json& l) { l[1]["time_ms"] = 4; }, true},
      {"the clocks at an end", [](Json& l) { l[3]["clock_ms"]["A"] = 1; }, true},
      {"the result's clocks", [](Json& l) { l[4]["time_ms"]["B"] = 1; }, true},
      {"the error", [](Json& l) { l[0]["options"]["noise"] = 0.1; }, false},
      {"the game seed", [](Json& l) { l[0]["options"]["seed"] = 6; }, false},
      {"the ends", [](Json& l) { l[0]["options"]["ends"] = 2; }, false},
      {"a start",
       [](Json& l) {
         l[0]["start"] = Json{{"end", 0}};
       },
       false},
      {"the placement", [](Json& l) { l[1]["placement"] = "guard"; }, false},
      {"a velocity sent", [](Json& l) { l[2]["sent"]["vx"] = 0.2; }, false},
      {"a velocity played", [](Json& l) { l[2]["played"]["vy"] = -2.02; }, false},
      {"a shot's seed", [](Json& l) { l[2]["seed"] = 78; }, false},
      {"where a stone rests", [](Json& l) { l[2]["stones"][2][0] = 2.3; }, false},
      {"a secret game's secret",
       [](Json& l) {
         l.insert(l.end() - 1, Json{{"type", "secret"}, {"secret", "00"}, {"seeds", {1}}});
       },
       false},
      {"a shot more",
       [](Json& l) {
         Json more = l[2];
         more["shot"] = 3;
         l.insert(l.begin() + 3, more);
       },
       false},
  };
  const record::MatchRecord record = SmallRecord();
  const std::string digest = record::RecordDigest(record);
  EXPECT_EQ(digest.size(), 16u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos) << digest;
  for (const Case& c : cases) {
    record::MatchRecord changed = record;
    c.change(changed.lines);
    ASSERT_NE(changed.lines, record.lines) << c.name;
    EXPECT_EQ(record::RecordDigest(changed) == digest, c.same) << c.name;
  }
}

}  // namespace
}  // namespace analysis
