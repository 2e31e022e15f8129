#include "tournament/records_folder.h"

#include <stdlib.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace referee::tournament {

namespace fs = std::filesystem;

bool RecordsFolder::Open(const std::string& kept, std::string& error) {
  assert(path_.empty());
  // Step 1. The folder asked for, made if need be.
  if (!kept.empty()) {
    std::error_code failed;
    fs::create_directories(kept, failed);
    if (failed || !fs::is_directory(kept)) {
      error = "--records: cannot make the folder " + kept +
              (failed ? ": " + failed.message() : ": a file of that name exists");
      return false;
    }
    path_ = kept;
    kept_ = true;
    return true;
  }
  // Step 2. Else a private one (mode 0700), unique to this run.
  std::error_code failed;
  const fs::path temporary = fs::temp_directory_path(failed);
  std::string pattern = (temporary / "curling-tournament-XXXXXX").string();
  if (failed || ::mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a folder for the games' records in " + temporary.string() + ": " +
            (failed ? failed.message() : std::strerror(errno));
    return false;
  }
  path_ = pattern;
  return true;
}

RecordsFolder::~RecordsFolder() {
  if (kept_ || path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string RecordFileName(const GameKey& key) {
  return "game-" + std::to_string(key.pairing) + "-" + std::to_string(key.pair) + "-" +
         std::to_string(key.leg) + ".jsonl";
}

std::string RecordsFolder::PathOf(const GameKey& key) const {
  assert(!path_.empty());
  return path_ + "/" + RecordFileName(key);
}

void RecordsFolder::Done(const GameKey& key) const {
  if (kept_) return;
  std::error_code ignored;
  fs::remove(PathOf(key), ignored);
}

}  // namespace referee::tournament
