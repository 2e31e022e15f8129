// The rating list of one or more results files: every game of every file,
// pooled (any players, seeds and runs of the same rules, ends and noise), a
// player being its name.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tournament {

struct RatingListSettings {
  std::vector<std::string> files;
  std::string anchor;          // a player's name; "" is the first player met
  double virtual_games = 2.0;  // the prior: per pairing that met, half won by each
  int bootstrap = 1000;        // replicates behind the intervals and LOS
  uint64_t seed = 1;           // of the bootstrap's draws
  bool json = false;
  // Games not played (see NotPlayed in results.h) are always left out;
  // with this, every game that a player lost by failing too.
  bool leave_out_failures = false;
};

// The list as one JSON object (what `--json` prints). Throws
// std::runtime_error, saying why, where PrintRatingList returns 2.
nlohmann::ordered_json RatingListJson(const RatingListSettings& settings);

// Prints the list (or, with `json`, one JSON object) and returns 0. Returns
// 2, with a line saying why, when a file cannot be read or does not hold a
// tournament's results (see results_reader.h), the files differ in their
// rules, ends or noise, two files hold one game with different results
// (both named, file and line), one name stands for two commands, the anchor is not
// a player, or the players are not all joined by games.
int PrintRatingList(const RatingListSettings& settings);

// The `ratings` command line: curling-tournament ratings FILE... [options].
int RatingsCommand(int argc, char** argv);

}  // namespace tournament
