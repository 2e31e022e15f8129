// The analysis of a game as JSON Lines: a header line, one line a shot, and
// a summary line for each player (docs/formats/analysis.md documents every field).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/shot_analysis.h"
#include "analysis/shot_situations.h"

namespace analysis {

// Raised by one with any change of a line's layout. Format 2 added the
// header's "record_digest" and the standard errors of "before".
inline constexpr int kAnalysisFormat = 2;

nlohmann::ordered_json HeaderLine(const std::string& record_path, const RecordedGame& game,
                                  const AnalysisSettings& settings, const std::string& version);
nlohmann::ordered_json ShotLine(const ShotToAnalyse& shot, const ShotAnalysis& analysis);
nlohmann::ordered_json SummaryLine(const RecordedGame& game,
                                   const std::vector<ShotAnalysis>& analyses);

}  // namespace analysis
