#include "process/descendants.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

namespace referee {
namespace {

// The parent of every process, read from /proc.
std::map<pid_t, pid_t> Parents() {
  std::map<pid_t, pid_t> parents;
  DIR* proc = ::opendir("/proc");
  if (!proc) return parents;
  while (const dirent* entry = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (*end != '\0' || pid <= 0) continue;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE* stat = std::fopen(path, "r");
    if (!stat) continue;
    char text[1024];
    const size_t got = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[got] = '\0';
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
    const char* close = nullptr;
    for (const char* c = text; *c; ++c)
      if (*c == ')') close = c;
    char state = 0;
    int parent = 0;
    if (close && std::sscanf(close + 1, " %c %d", &state, &parent) == 2)
      parents[static_cast<pid_t>(pid)] = parent;
  }
  ::closedir(proc);
  return parents;
}

std::vector<pid_t> Descendants(pid_t root) {
  const std::map<pid_t, pid_t> parents = Parents();
  std::vector<pid_t> found = {root};
  for (size_t k = 0; k < found.size(); ++k)
    for (const auto& [pid, parent] : parents)
      if (parent == found[k]) found.push_back(pid);
  found.erase(found.begin());
  return found;
}

}  // namespace

void AdoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

void EndDescendants() {
  const pid_t self = ::getpid();
  // Each round kills what is there; a process that forked meanwhile, or an
  // orphan that came to us, shows up in the next round.
  for (int round = 0; round < 1000; ++round) {
    const std::vector<pid_t> left = Descendants(self);
    if (left.empty()) return;
    for (pid_t pid : left) ::kill(pid, SIGKILL);
    bool reaped = false;
    while (::waitpid(-1, nullptr, WNOHANG) > 0) reaped = true;
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace referee
