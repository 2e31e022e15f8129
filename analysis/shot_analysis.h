// One shot of a game judged: the best shot curling-ai's search finds from
// the position before it, the shot sent and the best valued on the same
// samples (the decision, under the execution error), and the position the
// shot left (the decision and the luck of the error together). The loss is
// what the shot sent gave up against the best, and its mark comes from that
// loss alone: a good shot that the error spoiled is no mistake.
#pragma once

#include <cstdint>
#include <string_view>

#include "ai/candidates.h"
#include "analysis/shot_situations.h"
#include "analysis/shot_valuation.h"

namespace analysis {

struct AnalysisSettings {
  int64_t move_time_ms = 200;  // the search's work for the best shot, as curling-ai's budget
  int threads = 1;             // the search's threads
  int samples = 200;           // samples of each valuation
  uint64_t seed = 1;
};

// How much a shot lost, by its loss in the chance to win.
enum class Mark { kGood, kInaccuracy, kMistake, kBlunder };
inline constexpr double kInaccuracyLoss = 0.03;
inline constexpr double kMistakeLoss = 0.07;
inline constexpr double kBlunderLoss = 0.15;
Mark MarkOf(double win_loss);
std::string_view MarkName(Mark mark);

struct Worth {
  Estimate win;
  Estimate points;
};

struct ShotAnalysis {
  Worth best;               // the best shot known from the position: the chance before the shot
  Worth sent;               // the shot sent, under the error
  Worth after;              // the position it left, the end played out from there
  Worth loss;               // best less sent, on paired samples; 0 when the sent shot is the best
  ai::Candidate best_shot;  // the search's best (the target it aims at)
  ShotVelocity best_velocity{};
  bool sent_is_best = false;  // the sent shot valued at least as well as the search's
  Mark mark = Mark::kGood;
};

// The shot judged: everything but `after`, which stays zero.
ShotAnalysis JudgeShot(const ShotToAnalyse& shot, const RecordedGame& game,
                       const AnalysisSettings& settings);

// The shot judged, with the position it left valued on its own samples.
ShotAnalysis AnalyseShot(const ShotToAnalyse& shot, const RecordedGame& game,
                         const AnalysisSettings& settings);

// The worth to the thrower of the position `shot` left, played out on its own
// samples (exact once the end is over).
Worth WorthAfter(const ShotToAnalyse& shot, const RecordedGame& game,
                 const AnalysisSettings& settings);

}  // namespace analysis
