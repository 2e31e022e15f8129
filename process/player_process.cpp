#include "process/player_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wordexp.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "process/stop_signals.h"

namespace referee {

std::string ExitInfo::Describe() const {
  if (signal != 0) return std::string("killed by signal ") + strsignal(signal);
  return "exited with status " + std::to_string(exit_status);
}

PlayerProcess::~PlayerProcess() {
  if (pid_ > 0) Finish(std::chrono::milliseconds(0));
}

bool PlayerProcess::Start(const std::vector<std::string>& argv, std::string& error) {
  // Step 1. Everything the child needs is prepared before the fork: between
  // fork and exec it makes only async-signal-safe calls.
  if (argv.empty()) {
    error = "empty command";
    return false;
  }
  std::string problem;
  const std::string program = ResolveProgram(argv[0], problem);
  if (program.empty()) {
    error = argv[0] + ": " + problem;
    return false;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int input[2], output[2], exec_status[2];
  if (::pipe2(input, O_DIRECT | O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0 ||
      ::pipe2(exec_status, O_CLOEXEC) != 0) {
    error = std::string("cannot make pipes: ") + std::strerror(errno);
    return false;
  }
  const pid_t referee = ::getpid();

  // Step 2. The child: its own process group, so that killing the group
  // takes whatever it started; killed with the referee, even by SIGKILL.
  const pid_t child = ::fork();
  if (child < 0) {
    error = std::string("cannot fork: ") + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != referee) ::_exit(127);  // the referee died before prctl
    ::signal(SIGPIPE, SIG_DFL);                // the referee's own choices, not the player's
    ::signal(SIGXFSZ, SIG_DFL);
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::execv(program.c_str(), args.data());
    const int failure = errno;  // exec failed: tell the referee why
    [[maybe_unused]] const ssize_t ignored = ::write(exec_status[1], &failure, sizeof failure);
    ::_exit(127);
  }

  // Step 3. The referee: the group exists before any kill; an exec that
  // failed reports its errno through the status pipe, one that worked
  // closes it.
  ::setpgid(child, child);
  ::close(input[0]);
  ::close(output[1]);
  ::close(exec_status[1]);
  pid_ = child;
  to_player_ = input[1];
  from_player_ = output[0];
  int failure = 0;
  ssize_t got;
  do {
    got = ::read(exec_status[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(exec_status[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    error = program + ": " + std::strerror(failure);
    Finish(std::chrono::milliseconds(0));
    return false;
  }
  return true;
}

bool PlayerProcess::Send(std::string_view message) {
  if (to_player_ < 0) return false;
  ssize_t written;
  do {
    written = ::write(to_player_, message.data(), message.size());
  } while (written < 0 && errno == EINTR && stop::Signal() == 0);
  return written == static_cast<ssize_t>(message.size());
}

Reply PlayerProcess::Read(protocol::Judgement (*judge)(std::string_view),
                          Clock::time_point deadline, std::chrono::milliseconds stall) {
  Clock::time_point last_byte = Clock::now();
  for (;;) {
    // Step 1. Blanks and a line end that still belong to the reply before.
    if (after_reply_) {
      const protocol::Remainder rest = protocol::TrailingRemainder(pending_);
      pending_.erase(0, rest.length);
      after_reply_ = !rest.finished;
    }

    // Step 2. What is already here may decide the reply.
    const protocol::Judgement judgement = judge(pending_);
    switch (judgement.verdict) {
      case protocol::Verdict::kComplete:
      case protocol::Verdict::kNonFinite: {
        Reply reply{
            judgement.verdict == protocol::Verdict::kComplete ? Wait::kReply : Wait::kNonFinite,
            pending_.substr(0, judgement.length), judgement.velocity};
        pending_.erase(0, judgement.length);
        after_reply_ = true;
        return reply;
      }
      case protocol::Verdict::kIllegal:
        return {Wait::kIllegal, pending_};
      case protocol::Verdict::kIncomplete:
        break;
    }

    // Step 3. Whichever limit comes first decides: the clock, or a reply
    // that was started and then left unfinished.
    const auto now = Clock::now();
    const bool started = !pending_.empty();
    const auto stall_deadline = started ? last_byte + stall : Clock::time_point::max();
    if (now >= deadline && deadline <= stall_deadline) return {Wait::kTimeout, pending_};
    if (now >= stall_deadline) return {Wait::kStalled, pending_};
    if (stop::Signal() != 0) return {Wait::kStopped, pending_};

    // Step 4. Wait for bytes, the next limit, or a stop.
    const auto until = std::min(deadline, stall_deadline);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    pollfd fds[2] = {{from_player_, POLLIN, 0}, {stop::WakeFd(), POLLIN, 0}};
    const int ready = ::poll(fds, stop::WakeFd() >= 0 ? 2 : 1,
                             static_cast<int>(std::min<int64_t>(left + 1, 1 << 30)));
    if (ready < 0 && errno != EINTR) return {Wait::kClosed, pending_};
    if (ready <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char chunk[4096];
    const ssize_t got = ::read(from_player_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return {Wait::kClosed, pending_};
    pending_.append(chunk, static_cast<size_t>(got));
    last_byte = Clock::now();
  }
}

namespace {

ExitInfo FromStatus(int status) {
  ExitInfo info;
  if (WIFEXITED(status)) info.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) info.signal = WTERMSIG(status);
  return info;
}

}  // namespace

std::optional<ExitInfo> PlayerProcess::Exited(std::chrono::milliseconds wait) {
  if (exit_) return exit_;
  if (pid_ <= 0) return std::nullopt;
  const auto until = Clock::now() + wait;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) return exit_ = FromStatus(status);
    if (done < 0 && errno == ECHILD) return exit_ = ExitInfo{};  // reaped elsewhere
    if (Clock::now() >= until || stop::Signal() != 0) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void PlayerProcess::Finish(std::chrono::milliseconds grace) {
  if (to_player_ >= 0) ::close(to_player_);
  to_player_ = -1;
  if (pid_ > 0) {
    const bool exited = Exited(grace).has_value();
    // The player, or anything it left running in its group.
    ::kill(-pid_, SIGKILL);
    if (!exited) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      pid_t done;
      do {
        done = ::waitpid(pid_, &status, 0);
      } while (done < 0 && errno == EINTR);
      exit_ = done == pid_ ? FromStatus(status) : ExitInfo{};
    }
  }
  if (from_player_ >= 0) ::close(from_player_);
  from_player_ = -1;
  pid_ = -1;
}

std::vector<std::string> SplitCommandLine(const std::string& command) {
  std::vector<std::string> words;
  wordexp_t expanded;
  if (::wordexp(command.c_str(), &expanded, WRDE_NOCMD) != 0) return words;
  for (size_t i = 0; i < expanded.we_wordc; ++i) words.emplace_back(expanded.we_wordv[i]);
  ::wordfree(&expanded);
  return words;
}

namespace {

// "" when `path` is a file this process may run, else why not.
std::string RunProblem(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return "no such program";
  if (S_ISDIR(info.st_mode)) return "is a directory";
  if (!S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) return "is not executable";
  return "";
}

}  // namespace

std::string ProgramBeside(const std::string& name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / name).string();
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

}  // namespace referee
