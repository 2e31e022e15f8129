#include "process/spawn.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>

#include "process/sandbox_guard.h"

namespace process {

namespace {

// "" when `path` is a file this process may run, else why not.
std::string RunProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "no such program";
  if (S_ISDIR(info.st_mode)) return "is a directory";
  if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) return "is not executable";
  return "";
}

// Closes each descriptor of `fds` that is open.
void CloseAll(std::initializer_list<int*> fds) {
  for (int* fd : fds) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

// What a child that could not exec reports through the status pipe.
enum class ChildStep : int { kIsolate, kExec };
struct ChildFailure {
  ChildStep step;
  int error;
};

void Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// What to exec for `argv`: its program (`executable` and `command` are
// then the program and `argv`), or bubblewrap running it isolated, with its
// filter of Unix sockets on `seccomp_fd` and the mounts the child makes
// first in `steps`. False, with `error` set, when either cannot run.
bool ExecTarget(const std::vector<std::string>& argv, const Isolation& isolation,
                std::string& program, std::string& executable, std::vector<std::string>& command,
                int& seccomp_fd, std::vector<MountStep>& steps, std::string& error) {
  if (argv.empty()) {
    error = "empty command";
    return false;
  }
  std::string problem;
  program = ResolveProgram(argv[0], problem);
  if (program.empty()) {
    error = argv[0] + ": " + problem;
    return false;
  }
  // Isolated, the program is bubblewrap's last argument.
  executable = program;
  command = argv;
  if (!isolation.isolated) return true;
  if (problem = IsolatedRunProblem(program); !problem.empty()) {
    error = program + ": the isolated player's user cannot run it: " + problem;
    return false;
  }
  seccomp_fd = UnixSocketFilter();
  if (seccomp_fd < 0) {
    error = std::string("cannot make the filter of Unix sockets: ") + std::strerror(errno);
    return false;
  }
  executable = kBubblewrapPath;
  std::error_code no_cwd;
  std::string workdir = std::filesystem::current_path(no_cwd).string();
  if (workdir.empty()) workdir = "/";
  const std::vector<std::string> args(argv.begin() + 1, argv.end());
  command = IsolatedCommand(program, args, workdir, isolation, seccomp_fd);
  steps = MountSteps(program, args, workdir, isolation);
  return true;
}

// What the child is given: everything made before the fork.
struct ChildPlan {
  pid_t parent;
  int in_read, out_write, err_write, status_write, seccomp_fd;
  Lifeline lifeline;
  const Isolation& isolation;
  std::vector<MountStep>& steps;
  const char* executable;
  char* const* args;
};

// The child, between fork and exec (async-signal-safe calls only): its own
// process group, so that killing the group takes whatever it started;
// killed with its parent, even by SIGKILL (isolated, by its guardian; see
// sandbox_guard.h).
[[noreturn]] void RunChild(const ChildPlan& plan) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != plan.parent) ::_exit(127);  // the parent died before prctl
  ::signal(SIGPIPE, SIG_DFL);                    // the parent's own choices, not the child's
  ::signal(SIGXFSZ, SIG_DFL);
  if (plan.in_read >= 0) ::dup2(plan.in_read, STDIN_FILENO);
  ::dup2(plan.out_write, STDOUT_FILENO);
  if (plan.err_write >= 0) ::dup2(plan.err_write, STDERR_FILENO);
  // Only its standard streams reach the program: whatever else this
  // process holds, inherited or its own, closes at the exec (the status
  // pipe must stay open until then). bubblewrap reads its filter first.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)  // a kernel before 5.11
    for (int fd = 3; fd < 65536; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (plan.seccomp_fd >= 0) ::fcntl(plan.seccomp_fd, F_SETFD, 0);
  // A failed step tells the parent which, and why.
  const auto fail = [&plan](ChildStep step) {
    const ChildFailure failure{step, errno};
    [[maybe_unused]] const ssize_t ignored = ::write(plan.status_write, &failure, sizeof failure);
    ::_exit(127);
  };
  if (plan.isolation.isolated) {
    // The guardian outlives the referee by as long as it takes to end the
    // group; the sandbox dies with the guardian.
    ::close(plan.lifeline.write);
    const pid_t guardian = ::getpid();
    const pid_t sandbox = ::fork();
    if (sandbox < 0) fail(ChildStep::kIsolate);
    if (sandbox > 0) {
      ::prctl(PR_SET_PDEATHSIG, 0);
      GuardSandbox(sandbox, plan.lifeline.read);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != guardian) ::_exit(127);
    if (!RunMountSteps(plan.steps) || !IsolateChild(plan.isolation)) fail(ChildStep::kIsolate);
    if (::getppid() != guardian) ::_exit(127);
  }
  ::execv(plan.executable, plan.args);
  fail(ChildStep::kExec);
  ::_exit(127);  // fail does not return
}

}  // namespace

std::optional<Spawned> Spawn(const std::vector<std::string>& argv, Input input, std::string& error,
                             const Isolation& isolation, Errors errors) {
  // Step 1. Everything the child needs is prepared before the fork: between
  // fork and exec it makes only async-signal-safe calls.
  std::string program, executable;
  std::vector<std::string> command;
  int seccomp_fd = -1;
  std::vector<MountStep> steps;
  // The descriptor that only the child needs, closed here once it runs.
  const auto close_childs = [&seccomp_fd] {
    if (seccomp_fd >= 0) ::close(seccomp_fd);
    seccomp_fd = -1;
  };
  if (!ExecTarget(argv, isolation, program, executable, command, seccomp_fd, steps, error)) {
    close_childs();
    return std::nullopt;
  }
  const Lifeline lifeline = isolation.isolated ? OwnLifeline() : Lifeline{};
  if (isolation.isolated && lifeline.write < 0) {
    error = std::string("cannot make the sandbox's lifeline: ") + std::strerror(errno);
    close_childs();
    return std::nullopt;
  }
  std::vector<char*> args;
  args.reserve(command.size() + 1);
  for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int in_read = -1, in_write = -1, out_read = -1, out_write = -1, err_read = -1, err_write = -1,
      status_read = -1, status_write = -1;
  int fds[2];
  bool piped = true;
  if (input == Input::kPacketPipe) {
    piped = ::pipe2(fds, O_DIRECT | O_CLOEXEC) == 0;
    if (piped) in_read = fds[0], in_write = fds[1];
  }
  if (piped && (piped = ::pipe2(fds, O_CLOEXEC) == 0)) out_read = fds[0], out_write = fds[1];
  if (piped && errors == Errors::kPiped && (piped = ::pipe2(fds, O_CLOEXEC) == 0))
    err_read = fds[0], err_write = fds[1];
  if (piped && (piped = ::pipe2(fds, O_CLOEXEC) == 0)) status_read = fds[0], status_write = fds[1];
  if (!piped) {
    error = std::string("cannot make pipes: ") + std::strerror(errno);
    CloseAll({&in_read, &in_write, &out_read, &out_write, &err_read, &err_write, &status_read,
              &status_write});
    close_childs();
    return std::nullopt;
  }
  const pid_t parent = ::getpid();

  // Step 2. The child (RunChild).
  const pid_t child = ::fork();
  if (child < 0) {
    error = std::string("cannot fork: ") + std::strerror(errno);
    CloseAll({&in_read, &in_write, &out_read, &out_write, &err_read, &err_write, &status_read,
              &status_write});
    close_childs();
    return std::nullopt;
  }
  if (child == 0) {
    RunChild({parent, in_read, out_write, err_write, status_write, seccomp_fd, lifeline, isolation,
              steps, executable.c_str(), args.data()});
  }

  // Step 3. The parent: the group exists before any kill; an exec that
  // failed reports its errno through the status pipe, one that worked
  // closes it.
  ::setpgid(child, child);
  CloseAll({&in_read, &out_write, &err_write, &status_write});
  close_childs();
  ChildFailure failure{};
  ssize_t got;
  do {
    got = ::read(status_read, &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  CloseAll({&status_read});
  if (got == static_cast<ssize_t>(sizeof failure)) {
    switch (failure.step) {
      case ChildStep::kIsolate:
        error = std::string("cannot isolate the player: ") + std::strerror(failure.error);
        break;
      case ChildStep::kExec:
        error = executable + ": " + std::strerror(failure.error);
        break;
    }
    CloseAll({&in_write, &out_read, &err_read});
    ::kill(-child, SIGKILL);
    Reap(child);
    return std::nullopt;
  }
  return Spawned{child, in_write, out_read, err_read};
}

std::string ExitInfo::Describe() const {
  if (signal != 0) return std::string("killed by signal ") + strsignal(signal);
  return "exited with status " + std::to_string(exit_status);
}

ExitInfo FromWaitStatus(int status) {
  ExitInfo info;
  if (WIFEXITED(status)) info.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) info.signal = WTERMSIG(status);
  return info;
}

std::string ResolveProgram(const std::string& program, std::string& problem) {
  problem = "no such program";
  if (program.empty()) return "";
  if (program.find('/') != std::string::npos) {
    problem = RunProblem(program);
    return problem.empty() ? program : "";
  }
  // Like a shell: the first runnable file on PATH; if there is none, why the
  // first file of that name cannot run.
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  std::string first_problem;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    std::string candidate = dir;
    candidate.append("/").append(program);
    const std::string why = RunProblem(candidate);
    if (why.empty()) {
      problem.clear();
      return candidate;
    }
    if (first_problem.empty() && why != "no such program") first_problem = why;
    start = end + 1;
  }
  if (!first_problem.empty()) problem = first_problem;
  return "";
}

}  // namespace process
