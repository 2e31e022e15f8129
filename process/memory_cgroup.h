// A memory cgroup of a player's own (cgroup v1, as root): every process the
// player starts and every page it writes in memory, its tmpfs files
// included, count against one limit. Past it, the kernel kills a process of
// the cgroup, and the count of such kills tells that the player went over.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace process {

// "" when memory cgroups can be made here, else why not: found once.
const std::string& MemoryCgroupProblem();

class MemoryCgroup {
 public:
  // Makes a cgroup limited to `limit_bytes` (swap included where the
  // system counts it); nothing when it cannot, with the reason in `error`.
  static std::optional<MemoryCgroup> Make(uint64_t limit_bytes, std::string& error);

  MemoryCgroup(MemoryCgroup&& other) noexcept;
  MemoryCgroup& operator=(MemoryCgroup&& other) noexcept;
  MemoryCgroup(const MemoryCgroup&) = delete;
  MemoryCgroup& operator=(const MemoryCgroup&) = delete;
  ~MemoryCgroup();  // removes the cgroup once its processes are gone

  // Its cgroup.procs, open for a child to write "0" to, joining it.
  int procs_fd() const { return procs_fd_; }
  // Processes the kernel killed because the cgroup went over its limit.
  int64_t OomKills() const;
  // The most memory the cgroup held, in bytes.
  uint64_t PeakBytes() const;

 private:
  explicit MemoryCgroup(std::string path, int procs_fd)
      : path_(std::move(path)), procs_fd_(procs_fd) {}
  std::string path_;
  int procs_fd_ = -1;
};

}  // namespace process
