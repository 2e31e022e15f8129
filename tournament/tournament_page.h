// The page of a tournament: its table and rating list as the tournament
// computes them, and its games, each linked to its match report when its
// record was kept. One self-contained HTML page, like the match report.
#pragma once

#include <string>

namespace tournament {

// Whether the file's first line is a tournament's results header.
bool IsResultsFile(const std::string& path);

struct TournamentPageFiles {
  std::string page;            // the HTML of the tournament's page
  int game_reports = 0;        // match reports written beside the records
  int unreadable_records = 0;  // records found that are not records: no link
  int foreign_records = 0;     // records of another game (another run's): no link
};

// The page of the results file `results`. With `records` (the folder of
// --records), each game whose record is there and agrees with its results
// line (the pair's secret or seed, the players, the score) gets its match
// report beside it (RECORD with .html), and the page links to it by a path
// relative to `page_path`'s folder; any other game says why it has no link. Throws
// std::runtime_error on a results file that the tournament would refuse, and ReportError on a
// report it cannot write.
TournamentPageFiles TournamentPage(const std::string& results, const std::string& records,
                                   const std::string& page_path);

}  // namespace tournament
