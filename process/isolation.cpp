#include "process/isolation.h"

#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "process/sandbox_paths.h"
#include "process/spawn.h"

extern char** environ;

namespace process {

namespace {

namespace fs = std::filesystem;

bool SetLimit(int resource, uint64_t value) {
  const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  return ::setrlimit(resource, &limit) == 0;
}

// A user id and group id of the sandbox's own, or nobody's.
bool BecomeUnprivileged() {
  const auto id = static_cast<uint32_t>(kSandboxUidBase + static_cast<uint32_t>(::getpid()));
  if (::setgroups(0, nullptr) != 0) return false;
  if (::setresgid(id, id, id) != 0 && ::setresgid(kNobody, kNobody, kNobody) != 0) return false;
  if (::setresuid(id, id, id) != 0 && ::setresuid(kNobody, kNobody, kNobody) != 0) return false;
  // A change of user clears the parent-death signal: set it again.
  return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0;
}

// "" when the sandbox program is root's own: a file at its fixed path that
// nobody else could have written.
std::string BubblewrapProblem() {
  struct stat info {};
  if (::stat(kBubblewrapPath, &info) != 0)
    return std::string(kBubblewrapPath) + " (Debian's bubblewrap) is not installed";
  if (!S_ISREG(info.st_mode) || info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return std::string(kBubblewrapPath) + " is not a file that only root can change";
  return "";
}

std::string Probe() {
  // Step 1. bubblewrap.
  if (std::string problem = BubblewrapProblem(); !problem.empty()) return problem;
  // Step 2. A isolated shell, as a player would be, that sees itself as the
  // second process of a PID namespace of its own (bubblewrap is the first).
  std::string error;
  Isolation isolated;
  isolated.isolated = true;
  const auto child =
      Spawn({"/bin/sh", "-c", "test \"$$\" -eq 2"}, Input::kInherited, error, isolated);
  if (!child) return error;
  ::close(child->output);
  int status = 0;
  while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "bwrap cannot make namespaces here (" + FromWaitStatus(status).Describe() + ")";
  return "";
}

// The entry of /tmp that `path` lies under ("/tmp/ci" for
// "/tmp/ci/build/bin/player"), or "" when it lies elsewhere.
std::string TmpEntryOf(const std::string& path) {
  const fs::path absolute(path);
  auto part = absolute.begin();
  if (absolute.empty() || ++part == absolute.end() || *part != "tmp" || ++part == absolute.end())
    return "";
  return (fs::path("/tmp") / *part).string();
}

// The player's environment: the referee's PATH, locale and time zone, the
// variables passed, and a private home.
std::vector<std::string> EnvironmentOptions(const std::vector<std::string>& passed) {
  std::vector<std::string> options = {"--clearenv"};
  const auto set = [&options](const std::string& name, const std::string& value) {
    options.insert(options.end(), {"--setenv", name, value});
  };
  for (char** variable = environ; variable && *variable; ++variable) {
    const std::string text = *variable;
    const size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = text.substr(0, equals);
    if (name == "PATH" || name == "LANG" || name == "TZ" || name.rfind("LC_", 0) == 0)
      set(name, text.substr(equals + 1));
  }
  set("HOME", "/tmp");
  set("TMPDIR", "/tmp");
  for (const std::string& variable : passed) {
    const size_t equals = variable.find('=');
    if (equals != std::string::npos) {
      set(variable.substr(0, equals), variable.substr(equals + 1));
    } else if (const char* value = std::getenv(variable.c_str())) {
      set(variable, value);
    }
  }
  return options;
}

}  // namespace

const std::string& IsolationProblem() {
  static const std::string problem = Probe();
  return problem;
}

std::string HidingProblem(const std::vector<std::string>& hidden, const std::string& program,
                          const std::string& workdir) {
  // Where links lead: that is what is hidden, and what the player needs.
  const auto real = [&workdir](const std::string& path) {
    std::error_code error;
    const fs::path absolute = AbsoluteIn(path, workdir);
    const fs::path found = fs::weakly_canonical(absolute, error);
    return error ? absolute : fs::path(AbsoluteIn(found.string(), "/"));
  };
  const fs::path kept[] = {real(program), real(workdir)};
  for (const std::string& given : hidden) {
    const fs::path path = real(given);
    for (const fs::path& needed : kept) {
      const auto [end, rest] =
          std::mismatch(path.begin(), path.end(), needed.begin(), needed.end());
      if (end == path.end())
        return path.string() + " cannot be hidden from the players: it holds " +
               (&needed == &kept[0] ? "the player " : "the working folder ") + needed.string();
    }
  }
  return "";
}

std::string IsolatedRunProblem(const std::string& program) {
  if (::geteuid() != 0) return "";  // the player's user is this user
  // Step 1. The program: run by others, and read by others when a script.
  std::vector<std::string> files = {program};
  for (const std::string& interpreter : PathsOfCommand(program, {}, "/"))
    if (interpreter != program && interpreter != "/") files.push_back(interpreter);
  for (const std::string& file : files) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    if ((info.st_mode & S_IXOTH) == 0)
      return file + " is not executable by others (the isolated player's user)";
  }
  // Step 2. A script is read by its interpreter, as the player's user.
  struct stat info {};
  std::ifstream in(program, std::ios::binary);
  char start[2] = {};
  const bool script = in.read(start, 2) && start[0] == '#' && start[1] == '!';
  if (script && ::stat(program.c_str(), &info) == 0 && (info.st_mode & S_IROTH) == 0)
    return program + " is a script that others (the isolated player's user) cannot read";
  return "";
}

std::vector<std::string> IsolatedCommand(const std::string& program,
                                         const std::vector<std::string>& args,
                                         const std::string& workdir, const Isolation& isolation,
                                         int seccomp_fd) {
  const std::string private_size = std::to_string(kPlayerPrivateBytes);
  std::vector<std::string> command = {
      kBubblewrapPath,
      // Every namespace: user, PID, network, IPC, UTS, cgroup. bubblewrap
      // stays the namespace's first process and the player is its child:
      // signals the player sends itself act as they do anywhere, and when
      // it ends, everything it started ends with it.
      "--unshare-all", "--die-with-parent", "--new-session", "--cap-drop", "ALL"};
  const std::vector<std::string> environment = EnvironmentOptions(isolation.passed_env);
  command.insert(command.end(), environment.begin(), environment.end());
  // Everything read-only; in memory, a private /tmp, /run and /dev/shm,
  // each bounded (and counted in the player's memory where it has a cgroup).
  command.insert(command.end(), {"--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc",
                                 "--size", private_size, "--tmpfs", "/tmp", "--size", private_size,
                                 "--tmpfs", "/run", "--size", private_size, "--tmpfs", "/dev/shm"});
  // A program or working folder under the host's /tmp stays in sight
  // (read-only) through the private /tmp.
  std::vector<std::string> kept;
  for (const std::string& path : {AbsoluteIn(program, workdir), workdir}) {
    const std::string entry = TmpEntryOf(path);
    if (entry.empty() || std::find(kept.begin(), kept.end(), entry) != kept.end()) continue;
    kept.push_back(entry);
    command.insert(command.end(), {"--ro-bind", entry, entry});
  }
  // What it must not see: hidden here by bubblewrap, or as root by the
  // child before (see MountSteps).
  if (::geteuid() != 0) {
    const std::vector<std::string> hiding = HideOptions(isolation.hidden, workdir);
    command.insert(command.end(), hiding.begin(), hiding.end());
  }
  if (seccomp_fd >= 0) command.insert(command.end(), {"--seccomp", std::to_string(seccomp_fd)});
  command.insert(command.end(), {"--chdir", workdir, "--", program});
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

std::vector<MountStep> MountSteps(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& workdir, const Isolation& isolation) {
  if (::geteuid() != 0) return {};
  // As root the player has a user of its own: the folders on its way that
  // only root may enter are opened to it, as far as its files and no
  // further; then what it must not see is hidden.
  std::vector<MountStep> steps = OpenWays(PathsOfCommand(program, args, workdir));
  const std::vector<MountStep> hidden = HideSteps(isolation.hidden, workdir);
  steps.insert(steps.end(), hidden.begin(), hidden.end());
  return steps;
}

bool IsolateChild(const Isolation& isolation) {
  // Step 1. Limits that the player cannot lift: soft and hard alike. Its
  // memory is its cgroup's to bound when it has one; else each process's
  // address space is bounded.
  const bool root = ::geteuid() == 0;
  const bool per_process_memory = isolation.memory_bytes > 0 && isolation.join_cgroup < 0;
  if ((per_process_memory && !SetLimit(RLIMIT_AS, isolation.memory_bytes)) ||
      !SetLimit(RLIMIT_FSIZE, kPlayerFileBytes) || !SetLimit(RLIMIT_NOFILE, kPlayerOpenFiles) ||
      !SetLimit(RLIMIT_CORE, 0))
    return false;
  // Step 2. Its cgroup, joined before anything of it runs ("0": this process).
  if (isolation.join_cgroup >= 0 && ::write(isolation.join_cgroup, "0", 1) != 1) return false;
  // Step 3. As root, a user of its own, whose process count is its own.
  if (!root) return true;
  return SetLimit(RLIMIT_NPROC, kPlayerProcesses) && BecomeUnprivileged();
}

int SignalOfIsolatedExit(int exit_status) {
  return exit_status > 128 && exit_status < 128 + NSIG ? exit_status - 128 : 0;
}

}  // namespace process
