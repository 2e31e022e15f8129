/*
 * Builds the JSON objects for a game's analysis file. HeaderLine records the game record, its
 * rules and noise, the players, the analysis settings and the mark thresholds. ShotLine writes one
 * shot's worths, its best shot and its mark. SummaryLine totals each team's losses and marks.
 * Every worth goes through WorthJson and is rounded to four decimals, but velocities are written
 * unrounded. The writer in main dumps the header, then the shot lines in the record's order, then
 * the summary.
 */
#include "analysis/analysis_file.h"

#include <cmath>

#include "rules/rule_set.h"

namespace analysis {

namespace {

using Json = nlohmann::ordered_json;

// Values to 1e-4: a chance to win is known to a few tenths of a percent.
double Rounded(double value) { return std::round(value * 1e4) / 1e4; }

Json WorthJson(const Worth& worth) {
  return Json{{"win", Rounded(worth.win.mean)},
              {"win_se", Rounded(worth.win.standard_error)},
              {"points", Rounded(worth.points.mean)},
              {"points_se", Rounded(worth.points.standard_error)}};
}

Json VelocityJson(const ShotVelocity& v) {
  return Json{{"vx", v.vx}, {"vy", v.vy}, {"curl", v.curl}};
}

}  // namespace

Json HeaderLine(const std::string& record_path, const RecordedGame& game,
                const AnalysisSettings& settings, const std::string& version) {
  return Json{{"type", "analysis"},
              {"format", kAnalysisFormat},
              {"version", version},
              {"record", record_path},
              {"record_digest", game.record_digest},
              {"rules", rules::RuleSetName(game.rules)},
              {"noise", game.noise},
              {"players", Json{{"A", game.players.at(0)}, {"B", game.players.at(1)}}},
              {"move_time_ms", settings.move_time_ms},
              {"samples", settings.samples},
              {"seed", settings.seed},
              {"thresholds", Json{{"inaccuracy", kInaccuracyLoss},
                                  {"mistake", kMistakeLoss},
                                  {"blunder", kBlunderLoss}}}};
}

Json ShotLine(const ShotToAnalyse& shot, const ShotAnalysis& analysis) {
  // The best shot: the one sent, or the search's, with the rest point it
  // aims at.
  Json best{{"sent", analysis.sent_is_best}};
  // Kind and target are written only when the search beat the sent shot. Otherwise JudgeShot has
  // already set best_velocity to the sent shot's own velocity.
  if (!analysis.sent_is_best) {
    const ShotTarget& aim = analysis.best_shot.target;
    best["kind"] = ShotKindName(analysis.best_shot.kind);
    best["target"] = Json{{"x", aim.x}, {"y", aim.y}, {"curl", aim.curl}};
  }
  best["velocity"] = VelocityJson(analysis.best_velocity);
  return Json{{"type", "shot"},
              {"end", shot.end},
              {"shot", shot.shot},
              {"team", shot.team},
              {"before", WorthJson(analysis.best)},
              {"sent", WorthJson(analysis.sent)},
              {"after", WorthJson(analysis.after)},
              {"best", best},
              {"loss", WorthJson(analysis.loss)},
              {"mark", MarkName(analysis.mark)}};
}

Json SummaryLine(const RecordedGame& game, const std::vector<ShotAnalysis>& analyses) {
  Json players = Json::object();
  for (const char* team : {"A", "B"}) {
    int shots = 0, marks[4] = {};
    double win = 0.0, points = 0.0;
    // The loop assumes `analyses` runs parallel to game.shots, index for index, as AnalyseGame
    // returns it.
    for (size_t i = 0; i < analyses.size(); ++i) {
      if (game.shots[i].team != team) continue;
      ++shots;
      win += analyses[i].loss.win.mean;
      points += analyses[i].loss.points.mean;
      // The marks are counted by the enum's value, so the array's four slots match Mark's four
      // values, from kGood to kBlunder.
      ++marks[static_cast<int>(analyses[i].mark)];
    }
    // With no shots for a team, the divisor is 1 and both means come out 0, so there is no
    // division by zero.
    const double n = shots > 0 ? shots : 1;
    // Team "A" takes players[0] and any other team takes players[1].
    players[team] = Json{{"player", game.players.at(team[0] == 'A' ? 0 : 1)},
                         {"shots", shots},
                         {"mean_loss_win", Rounded(win / n)},
                         {"mean_loss_points", Rounded(points / n)},
                         {"inaccuracies", marks[static_cast<int>(Mark::kInaccuracy)]},
                         {"mistakes", marks[static_cast<int>(Mark::kMistake)]},
                         {"blunders", marks[static_cast<int>(Mark::kBlunder)]}};
  }
  return Json{{"type", "summary"}, {"players", players}};
}

}  // namespace analysis
