#include "process/descendants.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace referee {
namespace {

struct ProcessInfo {
  pid_t parent = 0;
  char state = 0;  // 'T' stopped, 'Z' a zombie, ...
};

// The parent and state of every process, read from /proc.
std::map<pid_t, ProcessInfo> Processes() {
  std::map<pid_t, ProcessInfo> processes;
  DIR* proc = ::opendir("/proc");
  if (!proc) return processes;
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
      processes[static_cast<pid_t>(pid)] = {parent, state};
  }
  ::closedir(proc);
  return processes;
}

// `root` and its descendants, `root` first.
std::vector<pid_t> Tree(pid_t root, const std::map<pid_t, ProcessInfo>& processes) {
  std::vector<pid_t> found = {root};
  for (size_t k = 0; k < found.size(); ++k)
    for (const auto& [pid, info] : processes)
      if (info.parent == found[k]) found.push_back(pid);
  return found;
}

std::vector<pid_t> Descendants(pid_t root) {
  std::vector<pid_t> found = Tree(root, Processes());
  found.erase(found.begin());
  return found;
}

}  // namespace

void StopTree(pid_t root) {
  // Step 1. Each round stops what is there; a process that forked before it
  // stopped shows its child in the next round.
  std::set<pid_t> stopped;
  for (int round = 0; round < 1000; ++round) {
    bool more = false;
    for (pid_t pid : Tree(root, Processes()))
      if (stopped.insert(pid).second) {
        ::kill(pid, SIGSTOP);
        more = true;
      }
    if (!more) break;
  }
  // Step 2. A signal takes effect when its process next runs: wait, a
  // little, until every one of them shows as stopped (or is gone).
  for (int wait = 0; wait < 100; ++wait) {
    const std::map<pid_t, ProcessInfo> processes = Processes();
    const bool all = std::all_of(stopped.begin(), stopped.end(), [&](pid_t pid) {
      const auto found = processes.find(pid);
      return found == processes.end() || found->second.state == 'T' || found->second.state == 'Z' ||
             found->second.state == 'X';
    });
    if (all) return;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void ContinueTree(pid_t root) {
  for (pid_t pid : Tree(root, Processes())) ::kill(pid, SIGCONT);
}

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
