// The report of a game with its analysis: curling-analyse, beside this
// program, run on the game's record once the game is over, and the page made
// from the record and the analysis.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "record/match_record.h"

namespace match {

// A folder of its own for the record of a game that is analysed without
// --record; removed with everything in it when this goes.
class ScratchRecord {
 public:
  ScratchRecord();
  ~ScratchRecord();
  ScratchRecord(const ScratchRecord&) = delete;
  ScratchRecord& operator=(const ScratchRecord&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// The analysis of a report's game, beside the report: match.html gives
// match.analysis.jsonl.
std::string AnalysisBeside(const std::string& report_path);

// The page of the record (its file at `record_path`) with its analysis,
// written to `analysis_path` by curling-analyse with the search's work of a
// move of `move_time_ms` (0: curling-analyse's own). Throws
// std::runtime_error, saying why, when curling-analyse fails or its
// analysis cannot be read.
std::string AnalysedReportPage(const record::MatchRecord& record, const std::string& record_path,
                               const std::string& analysis_path, int64_t move_time_ms);

// Writes the game's report: analysed when `analyse_move_time` is given
// (AnalysedReportPage) and the game was not stopped by a signal. When the
// analysis fails, the report is written without it and why it failed is
// returned, so that an analysis asked for is never dropped in silence.
// Throws report::ReportError when the page cannot be written.
std::optional<std::string> WriteGameReport(const record::MatchRecord& played,
                                           const std::string& record_path,
                                           const std::string& report_path,
                                           std::optional<int64_t> analyse_move_time);

}  // namespace match
