// The results file of a tournament: JSON Lines, flushed line by line. A
// first line with the players, the options and the schedule; one line per
// finished game; when the run ends, a line with the final table.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "record/result_line.h"
#include "rules/game.h"
#include "rules/rules.h"
#include "seeds/seeding.h"
#include "tournament/entrants.h"
#include "tournament/schedule.h"
#include "tournament/suite.h"

namespace tournament {

// The version of the results file's layout; any change of it raises it.
// Format 2 added the rule set to the options; a file of format 1 is of the
// standard game, and every format up to this one is read. Format 3 added the
// suite to the options (a file without it has none) and a game's
// "start_score". Format 4 plays each pair from its secret (GameSecret), which
// its game lines give as "secret"; before, from a public seed (GameSeed),
// their "seed". Format 5 gives each game's stones thrown a team ("shots";
// unknown before) and what its players reported of themselves ("tallies").
inline constexpr int kResultsFormat = 5;
inline constexpr int kOldestResultsFormat = 1;
inline constexpr int kSecretSeedsFormat = 4;  // the first format of secret pairs

// What makes two runs the same tournament (a resumed run must match it).
struct Identity {
  std::vector<Entrant> entrants;
  int games = 0;      // per pairing, as given
  uint64_t seed = 1;  // the run's: every pair's secret comes from it
  // Secret for every run; public for a file before format 4, read still.
  seeds::Derivation shot_seeds = seeds::Derivation::kSecret;
  rules::RuleSet rules = rules::RuleSet::kStandard;
  int ends = rules::kStandardEnds;
  std::optional<double> time_seconds;
  double noise = rules::kDefaultNoise;
  bool gauntlet = false;
  std::string sprt;  // as given, "" without
  // The situations games start from; without, whole games. Its path is not
  // part of the identity (it is "" when read from a header).
  std::optional<Suite> suite;
};

// What fixed the execution errors of a pair's games: its public seed
// (GameSeed) before results format 4, its secret (GameSecret) since.
using PairSeed = std::variant<uint64_t, seeds::Secret>;

// Game `key`'s pair seed under `identity`.
PairSeed PairSeedOf(const Identity& identity, const GameKey& key);

// One finished game: its result, as its line in the record or the results
// file has it, and where it stands in the schedule.
struct GameOutcome : record::RecordedResult {
  GameKey key;
  PairSeed seed;
  std::array<int, 2> seat{};  // entrant index of A and of B

  bool operator==(const GameOutcome&) const = default;
};

// A game that a player failed before it threw its own first shot: not
// played, so counted for nobody (apart from wins, draws and losses). A
// game whose shots are unknown (an older results file) counts as played.
bool NotPlayed(const GameOutcome& game);

// A results file's name for a run that names none: tournament-DATE-TIME.jsonl
// in the working folder, from the local time now ("tournament-20261213-
// 131939.jsonl"), with "-2", "-3", ... before ".jsonl" when one is there.
std::string NewResultsName();

// The first line; a shard's also says which shard it is.
nlohmann::ordered_json HeaderLine(const Identity& identity, const Schedule& schedule,
                                  const Shard& shard = {});
nlohmann::ordered_json GameLine(const GameOutcome& game, const std::vector<Entrant>& entrants);

// A whole number in a range, read as a result line's fields are.
using record::WholeNumber;

// A game from the `result` object that curling-match --json prints (a
// missing "isolated" reads as false: referees before it isolated nobody).
// Throws nlohmann::json::exception on a missing field or one of another
// type, std::runtime_error on a number out of range or an unknown team.
GameOutcome OutcomeFromResult(const nlohmann::json& result, const GameKey& key,
                              const PairSeed& seed, const std::array<int, 2>& seat);

// "" when `header` is of the tournament that `identity` and `schedule`
// describe, else what differs, in words, calling the file's side "the file"
// and the other `ours`. The shard is not compared; a header without rules
// (format 1) is of the standard game; one before format 4 has public pair
// seeds, which no run of this version plays.
std::string WhatDiffers(const nlohmann::json& header, const Identity& identity,
                        const Schedule& schedule, const std::string& ours = "this run");

// The tournament that a header describes. Throws std::runtime_error on a
// header that does not say it all.
Identity IdentityFromHeader(const nlohmann::json& header);

// The shard that a header says its file holds: the whole schedule when it
// names none. Throws std::runtime_error on a malformed one.
Shard ShardOf(const nlohmann::json& header);

// "shard I/N", or "the whole tournament".
std::string ShardName(const Shard& shard);

}  // namespace tournament
