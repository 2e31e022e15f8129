#include "process/player_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wordexp.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "process/descendants.h"
#include "process/stop_signals.h"

namespace process {

PlayerProcess::~PlayerProcess() {
  if (pid_ > 0) Finish(std::chrono::milliseconds(0));
}

bool PlayerProcess::Start(const std::vector<std::string>& argv, std::string& error,
                          const process::Isolation& isolation, const std::string& error_label,
                          int errors_to) {
  const process::Errors errors =
      error_label.empty() ? process::Errors::kInherited : process::Errors::kPiped;
  // Step 1. A memory cgroup, where the machine offers them.
  process::Isolation settings = isolation;
  if (isolation.isolated && isolation.memory_bytes > 0 && process::MemoryCgroupProblem().empty()) {
    memory_ = process::MemoryCgroup::Make(isolation.memory_bytes, error);
    if (!memory_) return false;
    settings.join_cgroup = memory_->procs_fd();
  }
  // Step 2. The program, and the thread that relays its standard error.
  const auto child = process::Spawn(argv, process::Input::kPacketPipe, error, settings, errors);
  if (!child) {
    memory_.reset();
    return false;
  }
  if (child->errors >= 0 &&
      !errors_.Start(child->errors, error_label, errors_to >= 0 ? errors_to : STDERR_FILENO)) {
    error = "cannot start the thread that relays its standard error";
    ::kill(-child->pid, SIGKILL);
    ::close(child->input);
    ::close(child->output);
    int status = 0;
    while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
  }
  pid_ = child->pid;
  isolated_ = isolation.isolated;
  to_player_ = child->input;
  from_player_ = child->output;
  // Writes wait in poll, against a deadline, never in write.
  ::fcntl(to_player_, F_SETFL, ::fcntl(to_player_, F_GETFL) | O_NONBLOCK);
  return true;
}

Sent PlayerProcess::Send(std::string_view message, Clock::time_point deadline) {
  // A packet no longer than PIPE_BUF goes in whole or not at all.
  assert(message.size() <= PIPE_BUF);
  if (to_player_ < 0) return Sent::kGone;
  if (transcript_) transcript_(true, message);
  for (;;) {
    const ssize_t written = ::write(to_player_, message.data(), message.size());
    if (written == static_cast<ssize_t>(message.size())) return Sent::kSent;
    if (written >= 0 || (errno != EAGAIN && errno != EINTR)) return Sent::kGone;
    if (stop::Signal() != 0) return Sent::kStopped;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) return Sent::kUnread;
    pollfd fds[2] = {{to_player_, POLLOUT, 0}, {stop::WakeFd(), POLLIN, 0}};
    ::poll(fds, stop::WakeFd() >= 0 ? 2 : 1,
           static_cast<int>(std::min<int64_t>(left + 1, 1 << 30)));
  }
}

std::string PlayerProcess::Unasked() {
  // Step 1. Whatever has arrived, up to one reply's length more than is kept.
  while (from_player_ >= 0 && pending_.size() <= protocol::kMaxReplyBytes) {
    pollfd fd{from_player_, POLLIN, 0};
    if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN)) break;
    char chunk[4096];
    const ssize_t got = ::read(from_player_, chunk, sizeof chunk);
    if (got <= 0) break;  // a closed output shows at the next read or write
    pending_.append(chunk, static_cast<size_t>(got));
  }
  // Step 2. The end of the last reply is no unasked text.
  if (after_reply_) {
    const protocol::Remainder rest = protocol::TrailingRemainder(pending_);
    pending_.erase(0, rest.length);
    after_reply_ = !rest.finished;
  }
  if (!pending_.empty() && transcript_) transcript_(false, pending_);
  return pending_;
}

Reply PlayerProcess::Read(protocol::Judgement (*judge)(std::string_view),
                          Clock::time_point deadline, std::chrono::milliseconds stall) {
  Reply reply = ReadReply(judge, deadline, stall);
  if (transcript_ && !reply.text.empty()) transcript_(false, reply.text);
  return reply;
}

Reply PlayerProcess::ReadReply(protocol::Judgement (*judge)(std::string_view),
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
        // A reply that ended with its line end takes no more blanks.
        after_reply_ = reply.text.empty() || reply.text.back() != '\n';
        return reply;
      }
      case protocol::Verdict::kIllegal:
        // The judge needs no more than one reply's length to refuse it.
        return {Wait::kIllegal, pending_.substr(0, protocol::kMaxReplyBytes + 1)};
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

std::optional<ExitInfo> PlayerProcess::Exited(std::chrono::milliseconds wait) {
  if (exit_) return exit_;
  if (pid_ <= 0) return std::nullopt;
  const auto until = Clock::now() + wait;
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
    if (done == pid_) return exit_ = Ended(status, usage);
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
      rusage usage{};
      pid_t done;
      do {
        done = ::wait4(pid_, &status, 0, &usage);
      } while (done < 0 && errno == EINTR);
      exit_ = done == pid_ ? Ended(status, usage) : ExitInfo{};
    }
  }
  if (from_player_ >= 0) ::close(from_player_);
  from_player_ = -1;
  pid_ = -1;
  paused_ = false;
  errors_.Stop();
  memory_.reset();
}

void PlayerProcess::Pause() {
  if (pid_ <= 0 || paused_) return;
  // An isolated player's guardian keeps running: it must still see its
  // referee's end.
  StopTree(pid_, /*with_root=*/!isolated_);
  paused_ = true;
}

void PlayerProcess::Resume() {
  if (pid_ <= 0 || !paused_) return;
  ContinueTree(pid_);
  paused_ = false;
}

ExitInfo PlayerProcess::Ended(int status, const rusage& usage) const {
  ExitInfo info = process::FromWaitStatus(status);
  info.peak_kib = usage.ru_maxrss;
  // bubblewrap exits with 128 + N for a player that signal N killed.
  if (isolated_ && info.signal == 0 && process::SignalOfIsolatedExit(info.exit_status) != 0) {
    info.signal = process::SignalOfIsolatedExit(info.exit_status);
    info.exit_status = 0;
  }
  return info;
}

std::vector<std::string> SplitCommandLine(const std::string& command) {
  std::vector<std::string> words;
  wordexp_t expanded;
  if (::wordexp(command.c_str(), &expanded, WRDE_NOCMD) != 0) return words;
  for (size_t i = 0; i < expanded.we_wordc; ++i) words.emplace_back(expanded.we_wordv[i]);
  ::wordfree(&expanded);
  return words;
}

std::string ProgramBeside(const std::string& name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / name).string();
}

}  // namespace process
