#include "process/isolation.h"

#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>

#include "process/spawn.h"

namespace process {

namespace {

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

std::string Probe() {
  // Step 1. bubblewrap.
  std::string problem;
  const std::string bwrap = ResolveProgram("bwrap", problem);
  if (bwrap.empty()) return "bwrap (Debian's bubblewrap) " + problem;
  // Step 2. A isolated /bin/true, as a player would be.
  std::string error;
  std::error_code ignored;
  const auto child = Spawn({"/bin/true"}, Input::kInherited, error, Isolation{true, 0});
  if (!child) return error;
  ::close(child->output);
  int status = 0;
  while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "bwrap cannot make namespaces here (" + FromWaitStatus(status).Describe() + ")";
  return "";
}

}  // namespace

const std::string& IsolationProblem() {
  static const std::string problem = Probe();
  return problem;
}

// The entry of /tmp that `path` lies under ("/tmp/ci" for
// "/tmp/ci/build/bin/player"), or "" when it lies elsewhere.
std::string TmpEntryOf(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
  auto part = absolute.begin();
  if (error || absolute.empty() || ++part == absolute.end() || *part != "tmp" ||
      ++part == absolute.end())
    return "";
  return (std::filesystem::path("/tmp") / *part).string();
}

std::vector<std::string> IsolatedCommand(const std::string& bwrap, const std::string& program,
                                         const std::vector<std::string>& args,
                                         const std::string& workdir) {
  std::vector<std::string> command = {
      bwrap,
      // Every namespace: user, PID, network, IPC, UTS, cgroup. The player is
      // its PID namespace's first process: when it ends, everything it
      // started ends with it, and its parent (bubblewrap) reaps it, so that
      // its peak memory shows in the referee's wait.
      "--unshare-all", "--as-pid-1", "--die-with-parent", "--new-session", "--cap-drop", "ALL",
      // Everything read-only; a private /tmp; no sockets of the host's /run.
      "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc", "--size",
      std::to_string(kPlayerPrivateBytes), "--tmpfs", "/tmp", "--tmpfs", "/run", "--setenv", "HOME",
      "/tmp", "--setenv", "TMPDIR", "/tmp"};
  // A program or working folder under the host's /tmp stays in sight
  // (read-only) through the private /tmp.
  std::vector<std::string> kept;
  for (const std::string& path : {program, workdir}) {
    const std::string entry = TmpEntryOf(path);
    if (entry.empty() || std::find(kept.begin(), kept.end(), entry) != kept.end()) continue;
    kept.push_back(entry);
    command.insert(command.end(), {"--ro-bind", entry, entry});
  }
  command.insert(command.end(), {"--chdir", workdir, "--", program});
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

bool IsolateChild(const Isolation& isolation) {
  // Step 1. Limits that the player cannot lift: soft and hard alike.
  const bool root = ::geteuid() == 0;
  if ((isolation.memory_bytes > 0 && !SetLimit(RLIMIT_AS, isolation.memory_bytes)) ||
      !SetLimit(RLIMIT_FSIZE, kPlayerFileBytes) || !SetLimit(RLIMIT_NOFILE, kPlayerOpenFiles) ||
      !SetLimit(RLIMIT_CORE, 0))
    return false;
  // Step 2. As root, a user of its own, whose process count is its own.
  if (!root) return true;
  return SetLimit(RLIMIT_NPROC, kPlayerProcesses) && BecomeUnprivileged();
}

int SignalOfIsolatedExit(int exit_status) {
  return exit_status > 128 && exit_status < 128 + NSIG ? exit_status - 128 : 0;
}

}  // namespace process
