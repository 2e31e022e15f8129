// Merges results files of one tournament (its shards, or runs of it) into
// the table that a whole run of it prints.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tournament/stats.h"

namespace tournament {

struct MergeSettings {
  std::vector<std::string> files;
  // The test whose LLR the table shows (over every complete pair, in any
  // order, so without a decision); by default the files' own --sprt.
  std::optional<stats::SprtParameters> sprt;
  std::string results_path;  // the merged results file; "" writes none
  bool json = false;
};

// Prints the table and the final line (or, with `json`, the table object)
// and returns 0. Warns on standard error of torn last lines, of games found
// twice (counted once) and of games that no file has. Returns 2, with a
// line saying why, when a file cannot be read, a line of a file does not
// belong to its tournament (see results_reader.h), the files are of
// different tournaments, two files hold one game with different results
// (both named, file and line), or the merged results file exists; 1 when the
// merged results file cannot be written.
int MergeResults(const MergeSettings& settings);

}  // namespace tournament
