#include "analysis/shot_analysis.h"

#include <algorithm>

#include "ai/random.h"
#include "ai/shot_search.h"
#include "ai/time_budget.h"
#include "stats/estimate.h"

namespace analysis {

namespace {

Worth WorthOf(const Samples& samples) {
  return {stats::Summarise(samples.win), stats::Summarise(samples.points)};
}

// The samples of a shot's valuations: the record's error, and a stream of
// their own for each shot.
ValuationSettings ValuationOf(const ShotToAnalyse& shot, const RecordedGame& game,
                              const AnalysisSettings& settings) {
  ValuationSettings valuation;
  valuation.rules = game.rules;
  valuation.noise = game.noise;
  valuation.samples = settings.samples;
  valuation.seed = ai::StreamSeed(settings.seed, static_cast<uint64_t>(shot.end),
                                  static_cast<uint64_t>(shot.shot));
  return valuation;
}

}  // namespace

Mark MarkOf(double win_loss) {
  if (win_loss >= kBlunderLoss) return Mark::kBlunder;
  if (win_loss >= kMistakeLoss) return Mark::kMistake;
  if (win_loss >= kInaccuracyLoss) return Mark::kInaccuracy;
  return Mark::kGood;
}

std::string_view MarkName(Mark mark) {
  switch (mark) {
    case Mark::kGood:
      return "good";
    case Mark::kInaccuracy:
      return "inaccuracy";
    case Mark::kMistake:
      return "mistake";
    case Mark::kBlunder:
      return "blunder";
  }
  return "good";
}

ShotAnalysis JudgeShot(const ShotToAnalyse& shot, const RecordedGame& game,
                       const AnalysisSettings& settings) {
  const ai::Situation thrower =
      ai::SituationOf(shot.before, shot.lead, game.rules, shot.power_plays);
  const ValuationSettings valuation = ValuationOf(shot, game, settings);
  // Step 1. The best shot the search finds, by the work of its move time
  // and never cut short by the clock: the same seed, the same analysis.
  ai::SearchSettings search;
  search.value.rules = game.rules;
  search.value.sigma = game.noise;
  search.value.win_probability = true;
  search.sigma = game.noise;
  search.power_plays = shot.power_plays;
  search.work_budget = std::max<long>(
      1, static_cast<long>(static_cast<double>(settings.move_time_ms) * ai::kWorkPerMs));
  search.threads = settings.threads;
  search.seed = valuation.seed;
  const ai::SearchResult found = ai::SearchShot(shot.before, shot.lead, search);
  // Step 2. The shot sent and the best on the same samples.
  const Samples sent = SampleShot(shot.before, thrower, shot.sent, valuation);
  const Samples best = SampleShot(shot.before, thrower, found.velocity, valuation);
  ShotAnalysis result;
  result.sent = WorthOf(sent);
  result.best_shot = found.chosen;
  result.best_velocity = found.velocity;
  // Step 3. The loss: the shot sent is the best known when it is worth as
  // much as the search's.
  const Estimate win_loss = stats::PairedDifference(best.win, sent.win);
  result.sent_is_best = win_loss.mean <= 0.0;
  if (result.sent_is_best) {
    result.best = result.sent;
    result.best_velocity = shot.sent;
  } else {
    result.best = WorthOf(best);
    result.loss = {win_loss, stats::PairedDifference(best.points, sent.points)};
  }
  result.mark = MarkOf(result.loss.win.mean);
  return result;
}

Worth WorthAfter(const ShotToAnalyse& shot, const RecordedGame& game,
                 const AnalysisSettings& settings) {
  const ai::Situation thrower =
      ai::SituationOf(shot.before, shot.lead, game.rules, shot.power_plays);
  return WorthOf(SamplePosition(shot.after, thrower, ValuationOf(shot, game, settings)));
}

ShotAnalysis AnalyseShot(const ShotToAnalyse& shot, const RecordedGame& game,
                         const AnalysisSettings& settings) {
  ShotAnalysis result = JudgeShot(shot, game, settings);
  result.after = WorthAfter(shot, game, settings);
  return result;
}

}  // namespace analysis
