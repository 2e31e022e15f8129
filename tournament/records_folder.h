// Where each game's record goes. Every game writes one: the tournament
// counts a game only when the result it is told matches the record's. With
// --records the records are kept in the folder named; without, in a private
// folder of the run, each removed once its game is judged, the folder with
// the run.
//
// A kept folder belongs to one tournament: a mark in it (kRunMarkName) says
// which (its players, seed and options) and which runs of it write there
// (each one's shard and results file). Another run may write there only
// when it is of the same tournament and plays games that no other run of
// the folder plays: a resume of a run there, or another shard of the same
// count. So no run overwrites another's records, and a record's name says
// the game of one tournament only.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tournament/schedule.h"

namespace tournament {

// The mark's name in a kept records folder.
inline constexpr const char* kRunMarkName = "records-of.json";

// The run that opens a kept folder.
struct FolderRun {
  // The tournament: its results header without what a resume may change
  // (its format and version, the shard, the games a pairing and the schedule
  // they make).
  nlohmann::json tournament;
  Shard shard;
  std::string results;  // the results file, as given
};

// The tournament part of a results header (see FolderRun::tournament).
nlohmann::json FolderTournament(const nlohmann::json& header);

// The name of game `key`'s record in a records folder:
// "game-PAIRING-PAIR-LEG.jsonl".
std::string RecordFileName(const GameKey& key);

class RecordsFolder {
 public:
  RecordsFolder() = default;
  ~RecordsFolder();
  RecordsFolder(const RecordsFolder&) = delete;
  RecordsFolder& operator=(const RecordsFolder&) = delete;

  // The folder `kept` (made if need be) for `run`, marked as its own, or a
  // new private one when `kept` is "". False, with the reason in `error`,
  // when it cannot be made, or `run` may not write there: the folder is
  // another tournament's, or another run of it plays some of the same games,
  // or it holds records but no mark (written before folders were marked).
  bool Open(const std::string& kept, const FolderRun& run, std::string& error);

  // The record of game `key`: "FOLDER/" and its RecordFileName.
  std::string PathOf(const GameKey& key) const;

  // Done with the record of game `key`: removed unless records are kept.
  void Done(const GameKey& key) const;

 private:
  std::string path_;
  bool kept_ = false;
};

}  // namespace tournament
