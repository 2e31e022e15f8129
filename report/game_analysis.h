// A game's analysis (curling-analyse's JSON Lines) read back for the report,
// and checked to be the analysis of the record it is shown with.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "record/match_record.h"

namespace report {

// The analysis layouts the report reads: format 2 names its record by the
// digest of its content (RecordDigest); format 1 named it by its players.
inline constexpr int kOldestReadableAnalysisFormat = 1;
inline constexpr int kNewestReadableAnalysisFormat = 2;

struct BadAnalysis : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct GameAnalysis {
  nlohmann::ordered_json header;
  nlohmann::ordered_json shots = nlohmann::ordered_json::array();  // one a shot of the record
  nlohmann::ordered_json summary;
};

// Reads an analysis file. Throws BadAnalysis ("line N: ...") for a file that
// cannot be read, a line that is not JSON, a first line that is not the
// header of a readable format, a shot line without the fields the page
// shows, or no summary line.
GameAnalysis ReadAnalysis(const std::string& path);

// Throws BadAnalysis, saying what differs, unless the analysis is of this
// record: its header names the record's file (the same file, or one of its
// name when that path is not there any more), the digest of its content
// (format 1: its players, by name or command line) and rules, and its shots
// are the record's, end, shot and team, in order.
void CheckAnalysisOf(const GameAnalysis& analysis, const record::MatchRecord& record,
                     const std::string& record_path);

}  // namespace report
