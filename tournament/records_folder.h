// Where each game's record goes. Every game writes one: the tournament
// counts a game only when the result it is told matches the record's. With
// --records the records are kept in the folder named; without, in a private
// folder of the run, each removed once its game is judged, the folder with
// the run.
#pragma once

#include <string>

#include "tournament/schedule.h"

namespace referee::tournament {

// The name of game `key`'s record in a records folder:
// "game-PAIRING-PAIR-LEG.jsonl".
std::string RecordFileName(const GameKey& key);

class RecordsFolder {
 public:
  RecordsFolder() = default;
  ~RecordsFolder();
  RecordsFolder(const RecordsFolder&) = delete;
  RecordsFolder& operator=(const RecordsFolder&) = delete;

  // The folder `kept` (made if need be), or a new private one when `kept`
  // is "". False, with the reason in `error`, when it cannot be made.
  bool Open(const std::string& kept, std::string& error);

  // The record of game `key`: "FOLDER/" and its RecordFileName.
  std::string PathOf(const GameKey& key) const;

  // Done with the record of game `key`: removed unless records are kept.
  void Done(const GameKey& key) const;

 private:
  std::string path_;
  bool kept_ = false;
};

}  // namespace referee::tournament
