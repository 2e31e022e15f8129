// The report of a match: one self-contained HTML page (its style, script and
// data inline; it fetches nothing) that shows the record and the library's
// motion of every shot.
#pragma once

#include <stdexcept>
#include <string>

#include "record/match_record.h"
#include "report/game_analysis.h"
#include "report/shot_motion.h"

namespace report {

// The page for a record, its shots replayed through the library, each with
// the path it was sent on (before the execution error).
std::string ReportPage(const record::MatchRecord& record);

// The page with the game's analysis (checked to be the record's by
// CheckAnalysisOf): the chance to win over the game, every shot's mark, the
// best shot's path where it is not the one sent, and each player's summary.
std::string ReportPage(const record::MatchRecord& record, const GameAnalysis& analysis);

struct ReportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes the page to a file; throws ReportError, naming the file and the
// error, when it cannot.
void WriteReportFile(const std::string& page, const std::string& path);

}  // namespace report
