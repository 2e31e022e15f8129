// A results file read back, for --resume and merge, trusting none of it:
// every line is bounded JSON, and every game line must belong to the
// tournament that the file's own first line describes.
#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "tournament/results.h"
#include "tournament/schedule.h"

namespace referee::tournament {

struct ResultsFile {  // NOLINT(bugprone-exception-escape): json's move does not throw
  nlohmann::json header;
  std::map<GameKey, GameOutcome> games;  // a game found twice counts once
  int duplicates = 0;
  bool torn_last_line = false;  // dropped: a run killed mid-write
  size_t good_bytes = 0;        // the length of the file without a torn line
};

// Reads a results file. Throws std::runtime_error "PATH line N: ..." for
// the first line that does not belong: a line that is not bounded JSON (see
// record/bounded_json.h), a first line that is not the header of a
// tournament, a line of an unknown type, or a game line that is malformed,
// outside the header's schedule or shard, with another seed than its
// pair's, with its seats swapped, or at odds with itself (see
// game_check.h). Only the last line may lack its line end: it is torn, and
// dropped.
ResultsFile ReadResults(const std::string& path);

}  // namespace referee::tournament
