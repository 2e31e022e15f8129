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

namespace tournament {

struct ResultsFile {  // NOLINT(bugprone-exception-escape): json's move does not throw
  nlohmann::json header;
  std::map<GameKey, GameOutcome> games;  // a game found twice counts once
  std::map<GameKey, int> line_of;        // the line each game was read from, from 1
  int duplicates = 0;                    // copies of a game that agree with it
  bool torn_last_line = false;           // dropped: a run killed mid-write
  size_t good_bytes = 0;                 // the length of the file without a torn line
};

// Reads a results file. Throws std::runtime_error "PATH line N: ..." for
// the first line that does not belong: a line that is not bounded JSON (see
// record/bounded_json.h), a first line that is not the header of a
// tournament, a line of an unknown type, or a game line that is malformed,
// outside the header's schedule or shard, with another seed than its
// pair's, with its seats swapped, at odds with itself (see game_check.h),
// or with points that no game of its rules and ends can have (see
// rules/end_points.h), or a copy of a game read before that differs from
// it in what happened (see WhatDiffersBetweenCopies: then both lines are
// named). Copies that agree count once. Only the last line may lack its line end: it is torn, and
// dropped.
ResultsFile ReadResults(const std::string& path);

}  // namespace tournament
