#include "process/sandbox_paths.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "process/spawn.h"

namespace process {
namespace {

namespace fs = std::filesystem;

// The interpreter of a script's "#!" line, found on PATH when it is env's
// argument ("#!/usr/bin/env python3"); "" for a program that has none.
std::vector<std::string> Interpreters(const std::string& program) {
  std::ifstream in(program, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || line.rfind("#!", 0) != 0) return {};
  std::istringstream words(line.substr(2));
  std::string interpreter, word;
  words >> interpreter;
  std::vector<std::string> found = {interpreter};
  if (fs::path(interpreter).filename() == "env") {
    while (words >> word && word[0] == '-') {
    }
    std::string problem;
    if (!word.empty()) found.push_back(ResolveProgram(word, problem));
  }
  return found;
}

// The number of parts of a path: a folder's depth.
size_t Depth(const fs::path& path) {
  return static_cast<size_t>(std::distance(path.begin(), path.end()));
}

// "/proc/self/fd/N" in `text`, without allocating (a child between fork
// and exec may not).
const char* FdPath(int fd, char (&text)[32]) {
  static constexpr char kPrefix[] = "/proc/self/fd/";
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + fd % 10);
    fd /= 10;
  } while (fd > 0 && count < 11);
  size_t at = 0;
  for (const char* c = kPrefix; *c; ++c) text[at++] = *c;
  while (count > 0) text[at++] = digits[--count];
  text[at] = '\0';
  return text;
}

}  // namespace

std::string AbsoluteIn(const std::string& path, const std::string& workdir) {
  fs::path absolute = (fs::path(workdir) / path).lexically_normal();
  // "dir/" and "." end in an empty name: the folder itself.
  if (absolute.filename().empty() && absolute.has_relative_path())
    absolute = absolute.parent_path();
  return absolute.string();
}

std::vector<std::string> PathsOfCommand(const std::string& program,
                                        const std::vector<std::string>& args,
                                        const std::string& workdir) {
  // Step 1. The program, its interpreters, the working folder, the files
  // named.
  std::vector<std::string> paths = {AbsoluteIn(program, workdir), workdir};
  for (const std::string& interpreter : Interpreters(program))
    if (!interpreter.empty()) paths.push_back(AbsoluteIn(interpreter, workdir));
  for (const std::string& arg : args) {
    std::error_code error;
    if (!arg.empty() && fs::exists(AbsoluteIn(arg, workdir), error))
      paths.push_back(AbsoluteIn(arg, workdir));
  }
  // Step 2. Where symbolic links lead: both ways must be open.
  const size_t given = paths.size();
  for (size_t k = 0; k < given; ++k) {
    std::error_code error;
    const fs::path real = fs::weakly_canonical(paths[k], error);
    if (!error && real != paths[k]) paths.push_back(real.string());
  }
  return paths;
}

std::vector<MountStep> OpenWays(const std::vector<std::string>& paths) {
  // Step 1. Each closed folder on each way, with the entries under it that
  // lead on.
  std::map<fs::path, std::set<fs::path>> closed;
  for (const std::string& path : paths) {
    fs::path at = "/";
    const fs::path whole(path);
    for (auto part = std::next(whole.begin()); part != whole.end(); ++part) {
      const fs::path next = at / *part;
      struct stat info {};
      if (::stat(at.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) break;
      if ((info.st_mode & S_IXOTH) == 0) closed[at].insert(next);
      at = next;
    }
    // A folder at the end of the way (the working folder) that others
    // cannot enter is emptied too, keeping only what other ways need of it.
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_IXOTH) == 0)
      closed[at];
  }
  // Step 2. Outer folders first: a folder emptied, then its entries bound
  // back.
  std::vector<fs::path> folders;
  folders.reserve(closed.size());
  for (const auto& entry : closed) folders.push_back(entry.first);
  std::stable_sort(folders.begin(), folders.end(),
                   [](const fs::path& a, const fs::path& b) { return Depth(a) < Depth(b); });
  std::vector<MountStep> steps;
  for (const fs::path& folder : folders) {
    steps.push_back({MountStep::Kind::kEmptyFolder, folder.string(), true});
    for (const fs::path& entry : closed[folder]) {
      struct stat info {};
      if (::stat(entry.c_str(), &info) == 0)
        steps.push_back({MountStep::Kind::kBindBack, entry.string(), S_ISDIR(info.st_mode)});
    }
  }
  return steps;
}

std::vector<MountStep> HideSteps(const std::vector<std::string>& hidden,
                                 const std::string& workdir) {
  std::vector<MountStep> steps;
  for (const std::string& given : hidden) {
    // What a link names is what the mount hides.
    std::error_code error;
    const std::string path = fs::weakly_canonical(AbsoluteIn(given, workdir), error).string();
    struct stat info {};
    if (error || ::stat(path.c_str(), &info) != 0) continue;
    const bool folder = S_ISDIR(info.st_mode);
    steps.push_back(
        {folder ? MountStep::Kind::kEmptyFolder : MountStep::Kind::kHideFile, path, folder});
  }
  // Files first, then folders, inner ones first: what lies in a hidden
  // folder must be hidden before the folder over it is emptied.
  std::stable_sort(steps.begin(), steps.end(), [](const MountStep& a, const MountStep& b) {
    if (a.folder != b.folder) return !a.folder;
    return Depth(a.path) > Depth(b.path);
  });
  return steps;
}

std::vector<std::string> HideOptions(const std::vector<std::string>& hidden,
                                     const std::string& workdir) {
  std::vector<std::string> options, folders;
  for (const MountStep& step : HideSteps(hidden, workdir)) {
    if (step.kind == MountStep::Kind::kEmptyFolder) {
      options.insert(options.end(), {"--tmpfs", step.path});
      folders.push_back(step.path);
    } else {
      options.insert(options.end(), {"--ro-bind", "/dev/null", step.path});
    }
  }
  // Read-only once every mount point in them is made.
  for (const std::string& folder : folders) options.insert(options.end(), {"--remount-ro", folder});
  return options;
}

bool RunMountSteps(std::vector<MountStep>& steps) {
  if (steps.empty()) return true;
  // Step 1. Mounts of its own, none of which reaches the host's.
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return false;
  // Step 2. The entries to bind back, opened in this namespace (a bind from
  // another's is refused) before a folder over them hides them.
  for (MountStep& step : steps)
    if (step.kind == MountStep::Kind::kBindBack &&
        (step.fd = ::open(step.path.c_str(), O_PATH | O_CLOEXEC)) < 0)
      return false;
  // Step 3. Each step; the sandbox makes all of it read-only. What lies in
  // a folder emptied before is out of sight already.
  for (const MountStep& step : steps) {
    const char* path = step.path.c_str();
    if (step.kind != MountStep::Kind::kBindBack && ::access(path, F_OK) != 0) continue;
    char source[32];
    switch (step.kind) {
      case MountStep::Kind::kEmptyFolder:
        if (::mount("tmpfs", path, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=64k") != 0)
          return false;
        break;
      case MountStep::Kind::kBindBack:
        if (step.folder ? ::mkdir(path, 0755) != 0 && errno != EEXIST
                        : ::close(::open(path, O_CREAT | O_WRONLY | O_CLOEXEC, 0644)) != 0)
          return false;
        if (::mount(FdPath(step.fd, source), path, nullptr, MS_BIND | MS_REC, nullptr) != 0)
          return false;
        break;
      case MountStep::Kind::kHideFile:
        if (::mount("/dev/null", path, nullptr, MS_BIND, nullptr) != 0) return false;
        break;
    }
  }
  return true;
}

}  // namespace process
