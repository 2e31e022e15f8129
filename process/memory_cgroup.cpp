/*
 * Gives each player a cgroup v1 memory cgroup of its own, made inside the referee's own memory
 * cgroup and named from the referee's pid and a counter. Make sets the limits and keeps
 * cgroup.procs open, so that a child can join by writing to it. The destructor removes the folder
 * once the player's processes are gone. The first Make also removes folders whose referee pid no
 * longer exists. MemoryCgroupProblem is found once, by making and dropping a 64 MiB cgroup as
 * root.
 */
#include "process/memory_cgroup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace process {
namespace {

constexpr const char* kMemoryHierarchy = "/sys/fs/cgroup/memory";
// Each player's cgroup is "curling-PID-N": PID the referee's, so that one
// left by a referee that was killed can be told and removed.
constexpr const char* kPrefix = "curling-";

// The memory cgroup this process is in, where new ones are made.
std::string OwnCgroup() {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    const size_t first = line.find(':'), second = line.find(':', first + 1);
    // Lines read "id:controllers:path". The middle field must be exactly "memory": "4:memory:/a"
    // gives /sys/fs/cgroup/memory/a, kept only when that folder exists.
    if (second == std::string::npos || line.substr(first + 1, second - first - 1) != "memory")
      continue;
    std::string path = std::string(kMemoryHierarchy) + line.substr(second + 1);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return path;
  }
  return kMemoryHierarchy;
}

const std::string& Parent() {
  // Found on the first call, then shared by every cgroup this process makes and by the orphan
  // sweep.
  static const std::string parent = OwnCgroup();
  return parent;
}

bool WriteFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool done = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close may change errno, and the caller's message is built from it.
  const int error = errno;
  ::close(fd);
  errno = error;
  return done;
}

// Removes the cgroups that referees no longer running left behind.
void RemoveOrphans() {
  DIR* dir = ::opendir(Parent().c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind(kPrefix, 0) != 0) continue;
    // strtol stops at the '-', so "curling-1234-0" yields 1234. Only ESRCH counts as gone; with
    // EPERM the pid still lives, under another user.
    const long pid = std::strtol(name.c_str() + std::strlen(kPrefix), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      ::rmdir((Parent() + "/" + name).c_str());
  }
  ::closedir(dir);
}

std::string Probe() {
  if (::geteuid() != 0) return "they need root";
  std::string error;
  // The cgroup is dropped at the end of this statement, so its destructor removes the probe's
  // folder.
  if (!MemoryCgroup::Make(64 << 20, error)) return error;
  return "";
}

}  // namespace

const std::string& MemoryCgroupProblem() {
  static const std::string problem = Probe();
  return problem;
}

std::optional<MemoryCgroup> MemoryCgroup::Make(uint64_t limit_bytes, std::string& error) {
  static std::atomic<int> made{0};
  // The sweep runs only before the first cgroup this process makes.
  if (made == 0) RemoveOrphans();
  const std::string path =
      Parent() + "/" + kPrefix + std::to_string(::getpid()) + "-" + std::to_string(made++);
  const auto fail = [&](const std::string& what) {
    // errno is read before rmdir, which removes a half-made folder.
    error = "cannot " + what + " " + path + ": " + std::strerror(errno);
    ::rmdir(path.c_str());
    return std::nullopt;
  };
  if (::mkdir(path.c_str(), 0700) != 0) return fail("make the memory cgroup");
  // Memory first: the limit of memory and swap together may not be below it.
  const std::string limit = std::to_string(limit_bytes);
  if (!WriteFile(path + "/memory.limit_in_bytes", limit)) return fail("limit the memory of");
  // ENOENT means no swap accounting on this system; the memory limit alone then applies.
  if (!WriteFile(path + "/memory.memsw.limit_in_bytes", limit) && errno != ENOENT)
    return fail("limit the swap of");
  const int procs = ::open((path + "/cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC);
  if (procs < 0) return fail("open the processes of");
  return MemoryCgroup(path, procs);
}

MemoryCgroup::MemoryCgroup(MemoryCgroup&& other) noexcept
    : path_(std::move(other.path_)), procs_fd_(other.procs_fd_) {
  other.path_.clear();
  other.procs_fd_ = -1;
}

MemoryCgroup& MemoryCgroup::operator=(MemoryCgroup&& other) noexcept {
  // The moved-from object takes this one's old cgroup, and its destructor removes it.
  std::swap(path_, other.path_);
  std::swap(procs_fd_, other.procs_fd_);
  return *this;
}

MemoryCgroup::~MemoryCgroup() {
  if (procs_fd_ >= 0) ::close(procs_fd_);
  if (path_.empty()) return;
  // Its last processes may take a moment to be gone after their reaping.
  for (int attempt = 0; attempt < 200 && ::rmdir(path_.c_str()) != 0 && errno == EBUSY; ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int64_t MemoryCgroup::OomKills() const {
  std::ifstream in(path_ + "/memory.oom_control");
  std::string name;
  int64_t value = 0;
  // The file holds "name value" pairs. The result is 0 when no oom_kill pair appears or the file
  // cannot be read.
  while (in >> name >> value)
    if (name == "oom_kill") return value;
  return 0;
}

uint64_t MemoryCgroup::PeakBytes() const {
  std::ifstream in(path_ + "/memory.max_usage_in_bytes");
  uint64_t value = 0;
  in >> value;
  return value;
}

}  // namespace process
