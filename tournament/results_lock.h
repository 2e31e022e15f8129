// One run at a time on a results file: an exclusive lock (flock) on the
// file, held from before the file is read or written until the run ends.
// The kernel drops it when the process ends, however it ends, so a crashed
// run leaves nothing to clean up.
#pragma once

#include <string>

namespace tournament {

class ResultsLock {
 public:
  enum class Outcome { kLocked, kInUse, kExists, kFailed };

  // Locks the results file at `path`: an existing one (kExists when
  // `create` asks for a new one, after checking that it is not in use), or
  // a new one made empty when `create`. kInUse when another run holds it;
  // kFailed, with the reason in `error`, when it cannot be opened or locked.
  Outcome Take(const std::string& path, bool create, std::string& error);

  // Replaces the locked file at `path` by one holding `content`, still
  // locked: written whole beside it (PATH.new), flushed to disk, then
  // renamed over it, so that a crash leaves the old file or the new one,
  // never a part. A run that opened the old file finds it locked by us
  // until we end, and one that opens the new file too. Returns false, with
  // the reason in `error` and the old file as it was, when it cannot.
  bool Replace(const std::string& path, const std::string& content, std::string& error);

  ResultsLock() = default;
  ~ResultsLock();
  ResultsLock(const ResultsLock&) = delete;
  ResultsLock& operator=(const ResultsLock&) = delete;

 private:
  int fd_ = -1;
};

// "PATH is in use by another run": one home for the words of a refusal.
std::string InUse(const std::string& path);

}  // namespace tournament
