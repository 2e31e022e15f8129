#include "process/descendants.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace process {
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

// The children of `pid` as the kernel lists them for each of its threads;
// nothing when it does not list them (or `pid` is gone).
std::optional<std::vector<pid_t>> ListedChildren(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/task", static_cast<int>(pid));
  DIR* tasks = ::opendir(path);
  if (!tasks) return std::vector<pid_t>{};
  std::vector<pid_t> children;
  bool listed = true;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    char file[320];
    std::snprintf(file, sizeof file, "/proc/%d/task/%s/children", static_cast<int>(pid),
                  task->d_name);
    FILE* in = std::fopen(file, "r");
    if (!in) {
      listed = listed && errno != ENOENT;
      continue;
    }
    for (int child = 0; std::fscanf(in, "%d", &child) == 1;) children.push_back(child);
    std::fclose(in);
  }
  ::closedir(tasks);
  if (!listed) return std::nullopt;
  return children;
}

// `root` and its descendants, `root` first: from the kernel's lists of
// children where it keeps them, else from every process's parent.
std::vector<pid_t> TreeOf(pid_t root) {
  std::vector<pid_t> found = {root};
  for (size_t k = 0; k < found.size(); ++k) {
    const std::optional<std::vector<pid_t>> children = ListedChildren(found[k]);
    if (!children) return Tree(root, Processes());
    found.insert(found.end(), children->begin(), children->end());
  }
  return found;
}

// The state letter of `pid` ('T' stopped), or 0 when it is gone.
char StateOf(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* stat = std::fopen(path, "r");
  if (!stat) return 0;
  char text[1024];
  const size_t got = std::fread(text, 1, sizeof text - 1, stat);
  std::fclose(stat);
  text[got] = '\0';
  const char* close = std::strrchr(text, ')');
  char state = 0;
  if (!close || std::sscanf(close + 1, " %c", &state) != 1) return '\0';
  return state;
}

std::vector<pid_t> Descendants(pid_t root) {
  std::vector<pid_t> found = Tree(root, Processes());
  found.erase(found.begin());
  return found;
}

}  // namespace

void StopTree(pid_t root, bool with_root) {
  // Each round stops what is there, then, when no process is new, looks
  // whether all have stopped: a signal takes effect when its process next
  // runs, and a process that forked before it stopped shows its child in
  // the next round.
  std::set<pid_t> stopped;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  while (std::chrono::steady_clock::now() < deadline) {
    bool more = false;
    for (pid_t pid : TreeOf(root))
      if ((with_root || pid != root) && stopped.insert(pid).second) {
        ::kill(pid, SIGSTOP);
        more = true;
      }
    if (more) continue;
    if (std::all_of(stopped.begin(), stopped.end(), [](pid_t pid) {
          const char state = StateOf(pid);
          return state == 0 || state == 'T' || state == 'Z' || state == 'X';
        }))
      return;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

void ContinueTree(pid_t root) {
  for (pid_t pid : TreeOf(root)) ::kill(pid, SIGCONT);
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

}  // namespace process
