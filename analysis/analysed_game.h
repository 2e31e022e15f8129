// Every shot of a game judged, with one chance to win for each position:
// the position a shot left is the one the game's next shot is thrown from
// (after an end's last stone, with the end scored), so its worth is that
// shot's "before", seen from this thrower's side, and never a second
// estimate of the same position by another model of play. Only the record's
// last position is valued on its own samples.
#pragma once

#include <functional>
#include <vector>

#include "analysis/shot_analysis.h"
#include "analysis/shot_situations.h"

namespace analysis {

// The analysis of each of `game`'s shots, in its order; `step` is called
// once a shot is judged.
std::vector<ShotAnalysis> AnalyseGame(const RecordedGame& game, const AnalysisSettings& settings,
                                      const std::function<void()>& step);

// `worth` as the other team sees it: its chance to win is the rest, and in
// the same end its points are the same points with the other sign.
Worth SeenByOther(const Worth& worth);

}  // namespace analysis
