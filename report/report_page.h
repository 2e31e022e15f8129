// The report of a match: one self-contained HTML page (its style, script and
// data inline; it fetches nothing) that shows the record and the library's
// motion of every shot.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "record/match_record.h"
#include "report/shot_motion.h"

namespace report {

// The page for a record and the motions replayed from it.
std::string ReportPage(const MatchRecord& record, const std::vector<ShotMotion>& motions);

// The page for a record, its shots replayed through the library.
std::string ReportPage(const MatchRecord& record);

struct ReportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes the page to a file; throws ReportError, naming the file and the
// error, when it cannot.
void WriteReportFile(const std::string& page, const std::string& path);

}  // namespace report
