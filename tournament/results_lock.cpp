#include "tournament/results_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>

namespace tournament {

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

bool ResultsLock::Replace(const std::string& path, const std::string& content, std::string& error) {
  assert(fd_ >= 0);
  // Step 1. The new file beside the old one, locked before it is written
  // (one left by a run that crashed here is ours: we hold the old file).
  const std::string fresh = path + ".new";
  ::unlink(fresh.c_str());
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  const auto fail = [&](const std::string& what, int reason, int open_fd) {
    error = "cannot " + what + " " + fresh + ": " + std::strerror(reason);
    if (open_fd >= 0) ::close(open_fd);
    ::unlink(fresh.c_str());
    return false;
  };
  if (fd < 0) return fail("create", errno, -1);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail("lock", errno, fd);
  // Step 2. Written whole and flushed to disk.
  for (size_t done = 0; done < content.size();) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("write", n < 0 ? errno : EIO, fd);
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return fail("flush", errno, fd);
  // Step 3. Renamed over the old file, and the folder flushed so that the
  // rename survives a crash.
  if (::rename(fresh.c_str(), path.c_str()) != 0) return fail("rename", errno, fd);
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  ::close(fd_);
  fd_ = fd;
  return true;
}

ResultsLock::~ResultsLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::string InUse(const std::string& path) {
  return path + " is in use by another run: one run at a time on a results file";
}

}  // namespace tournament
