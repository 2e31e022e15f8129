#include "tournament/merge.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <stdexcept>

#include "record/record.h"
#include "tournament/game_check.h"
#include "tournament/options.h"
#include "tournament/results.h"
#include "tournament/results_reader.h"
#include "tournament/say.h"
#include "tournament/standings.h"

namespace tournament {
namespace {

int Refuse(const std::string& message) {
  Say("merge: " + message);
  return 2;
}

void Warn(const std::string& message) { Say("merge: warning: " + message); }

// The games of `schedule` that `standings` lacks, said in one line: their
// pairs in schedule order and, when every file is a shard of the same
// count, the shards that hold them.
std::string Missing(const Schedule& schedule, const Standings& standings,
                    const std::set<int>& shard_counts) {
  std::set<int> pairs;
  int games = 0;
  for (const GameKey& key : schedule.Games())
    if (!standings.Has(key)) ++games, pairs.insert(schedule.PairIndex(key));
  std::string text = std::to_string(games) + " of " + std::to_string(schedule.TotalGames()) +
                     " games are missing, in the pairs";
  int listed = 0;
  for (const int pair : pairs)
    if (++listed <= 20) text += (listed > 1 ? ", " : " ") + std::to_string(pair);
  if (listed > 20) text += ", ...";
  text += " of the schedule";
  if (shard_counts.size() == 1 && *shard_counts.begin() > 1) {
    const int count = *shard_counts.begin();
    std::set<int> shards;
    for (const int pair : pairs) shards.insert(pair % count);
    text += ": run (or --resume)";
    for (const int shard : shards)
      text += (shard == *shards.begin() ? " " : ", ") + ShardName({shard, count});
  }
  return text;
}

}  // namespace

int MergeResults(const MergeSettings& settings) {
  // Step 1. Every file, read whole before anything is said of it.
  std::vector<ResultsFile> files;
  for (const std::string& path : settings.files) {
    try {
      files.push_back(ReadResults(path));
    } catch (const std::exception& e) {
      return Refuse(e.what());
    }
    if (files.back().torn_last_line) Warn("ignored the torn last line of " + path);
  }
  if (!settings.results_path.empty() && std::filesystem::exists(settings.results_path))
    return Refuse(settings.results_path + " exists: remove it, or name another merged file");

  // Step 2. One tournament: the first file's, which every file must match.
  Identity identity;
  try {
    identity = IdentityFromHeader(files.front().header);
  } catch (const std::exception& e) {
    return Refuse(settings.files.front() + ": " + e.what());
  }
  const Schedule schedule =
      MakeSchedule(static_cast<int>(identity.entrants.size()), identity.gauntlet, identity.games);
  std::set<int> shard_counts;
  for (size_t f = 0; f < files.size(); ++f) {
    const std::string differs =
        WhatDiffers(files[f].header, identity, schedule, settings.files.front());
    if (!differs.empty())
      return Refuse(settings.files[f] + " is another tournament than " + settings.files.front() +
                    ": " + differs);
    try {
      shard_counts.insert(ShardOf(files[f].header).count);
    } catch (const std::exception& e) {
      return Refuse(settings.files[f] + ": " + e.what());
    }
  }

  // Step 3. The test whose LLR the table shows.
  std::optional<stats::SprtParameters> sprt = settings.sprt;
  if (!sprt && !identity.sprt.empty()) {
    std::string error;
    sprt = ParseSprt(identity.sprt, error);
    if (!sprt) return Refuse(settings.files.front() + ": " + error);
  }
  if (sprt && identity.entrants.size() != 2) return Refuse("--sprt needs exactly two players");

  // Step 4. The games: each once, whichever file holds it.
  Standings standings(identity.entrants, schedule,
                      !identity.gauntlet && identity.entrants.size() > 2, {}, identity.rules);
  std::map<GameKey, GameOutcome> kept;     // whole games, for the merged file
  std::map<GameKey, std::string> kept_at;  // "FILE line N"
  int twice = 0;
  for (size_t f = 0; f < files.size(); ++f) {
    const ResultsFile& file = files[f];
    twice += file.duplicates;
    for (const auto& [key, game] : file.games) {
      const std::string at = settings.files[f] + " line " + std::to_string(file.line_of.at(key));
      if (standings.Add(game)) {
        kept.emplace(key, game);
        kept_at.emplace(key, at);
        continue;
      }
      // Two results of one game: which is right cannot be told.
      ++twice;
      if (const std::string differs = WhatDiffersBetweenCopies(kept.at(key), game);
          !differs.empty())
        return Refuse(kept_at.at(key) + " and " + at + " hold " + GameName(key) +
                      " with different results (" + differs + "): keep one of them");
    }
  }
  if (twice > 0) Warn(std::to_string(twice) + " games found twice count once");
  const bool complete = standings.Played() == standings.Scheduled();
  if (!complete) Warn(Missing(schedule, standings, shard_counts));

  // Step 5. The table, as a whole run prints it; a merge decides no test.
  std::optional<stats::SprtResult> test;
  if (sprt) {
    test = stats::Sprt(standings.CompletePairs(), *sprt);
    test->decision = stats::SprtDecision::kNone;
    test->in_order = false;
  }
  if (settings.json)
    std::cout << record::LineText(standings.Json(test)) << std::endl;
  else
    std::cout << standings.Text(test) << standings.FinalLine(test) << std::flush;

  // Step 6. The merged results file: a whole tournament's, each game once.
  if (settings.results_path.empty()) return 0;
  try {
    record::RecordFile merged(settings.results_path);
    merged.Write(record::LineText(HeaderLine(identity, schedule)));
    for (const auto& [key, game] : kept)
      merged.Write(record::LineText(GameLine(game, identity.entrants)));
    if (complete) merged.Write(record::LineText(standings.Json(test)));
    merged.Close();
  } catch (const record::RecordError& e) {
    Say(std::string("merge: ") + e.what());
    return 1;
  }
  return 0;
}

}  // namespace tournament
