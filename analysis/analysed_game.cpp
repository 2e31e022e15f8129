#include "analysis/analysed_game.h"

namespace analysis {

Worth SeenByOther(const Worth& worth) {
  Worth other = worth;
  other.win.mean = 1.0 - worth.win.mean;
  other.points.mean = -worth.points.mean;
  return other;
}

std::vector<ShotAnalysis> AnalyseGame(const RecordedGame& game, const AnalysisSettings& settings,
                                      const std::function<void()>& step) {
  // Step 1. Each shot judged from the position before it.
  std::vector<ShotAnalysis> analyses;
  analyses.reserve(game.shots.size());
  for (const ShotToAnalyse& shot : game.shots) {
    analyses.push_back(JudgeShot(shot, game, settings));
    if (step) step();
  }
  // Step 2. The position each shot left: the next shot's before, from this
  // thrower's side. Once the end is over its points are known exactly, and
  // the next end's expected points are another end's: those come from the
  // end as it lies.
  for (size_t i = 0; i < game.shots.size(); ++i) {
    const ShotToAnalyse& shot = game.shots[i];
    if (i + 1 == game.shots.size()) {
      analyses[i].after = WorthAfter(shot, game, settings);
      continue;
    }
    const ShotToAnalyse& next = game.shots[i + 1];
    const Worth& next_before = analyses[i + 1].best;
    const Worth shared = next.team == shot.team ? next_before : SeenByOther(next_before);
    analyses[i].after.win = shared.win;
    analyses[i].after.points =
        next.end == shot.end ? shared.points : WorthAfter(shot, game, settings).points;
  }
  return analyses;
}

}  // namespace analysis
