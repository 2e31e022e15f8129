#include "tournament/results_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>

namespace referee::tournament {

ResultsLock::Outcome ResultsLock::Take(const std::string& path, bool create, std::string& error) {
  assert(fd_ < 0);
  // Step 1. Open the file: a new one only if none is there (two fresh runs
  // cannot both make it). O_NONBLOCK: opening a FIFO must not wait for a
  // writer; O_CLOEXEC: no game inherits the lock.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (create) flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, 0644);
  const bool existed = create && fd < 0 && errno == EEXIST;
  if (existed) fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return Outcome::kFailed;
  }
  // Step 2. Lock it, without waiting for another run.
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int reason = errno;
    ::close(fd);
    if (reason == EWOULDBLOCK) return Outcome::kInUse;
    error = "cannot lock " + path + ": " + std::strerror(reason);
    return Outcome::kFailed;
  }
  if (existed) {
    ::close(fd);  // not ours to hold: the caller refuses to overwrite it
    return Outcome::kExists;
  }
  fd_ = fd;
  return Outcome::kLocked;
}

ResultsLock::~ResultsLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string InUse(const std::string& path) {
  return path + " is in use by another run: one run at a time on a results file";
}

}  // namespace referee::tournament
