// Runs a tournament: starts its games, at most `concurrency` at once, in
// schedule order; keeps every finished game in the results file; shows
// progress; stops on a signal or a decided sequential test.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tournament/results.h"
#include "tournament/schedule.h"
#include "tournament/stats.h"

namespace tournament {

// Games in a row that a player may fail before its first shot before the
// run stops (--max-failures): a player that cannot play at all stops it soon.
inline constexpr int kDefaultMaxFailures = 3;

struct RunSettings {
  Identity identity;
  Schedule schedule;
  Shard shard;                                // the games this run plays
  std::optional<stats::SprtParameters> sprt;  // never with a shard
  std::string match_program;                  // curling-match, which plays each game
  std::vector<std::string> game_options;      // --ends, --time, --noise for it
  int concurrency = 1;
  std::string results_path;
  std::string records_dir;  // "" keeps no records (a private folder holds them a while)
  bool resume = false;
  bool quiet = false;
  bool json = false;
  // A player that fails this many games in a row before its first shot
  // stops the run, unless `keep_going`; a game it played resets its count.
  int max_failures = kDefaultMaxFailures;
  bool keep_going = false;
};

// The whole run; returns the exit status: 0 when it ran to its end (or to
// a decision), 128 + N when stopped by signal N, 1 when the results could
// not be kept, games were left without a result, or a player failed
// `max_failures` games in a row before its first shot, 2 when the results file
// is in use by another run, exists without `resume`, is not of this
// tournament (or of another shard of it), or has a line that does not
// belong to it (see results_reader.h). The results file is locked for the
// run (see results_lock.h).
int RunTournament(const RunSettings& settings);

}  // namespace tournament
