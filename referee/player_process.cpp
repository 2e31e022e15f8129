/*
 * Runs one player program as a child process joined to the referee by two pipes, and talks to it.
 * Start forks and execs it in its own process group, and Send writes one whole message per write.
 * ReadReadyOk and ReadBestShot collect output in pending_ until a parser calls the reply complete
 * or illegal, or the deadline or end of output comes first; bytes after a complete reply stay in
 * pending_ for the next read. Exited reaps the child, and Finish closes its input, waits a grace
 * period, kills the group and closes the output. The destructor calls Finish, so a started player
 * is always reaped. SplitCommandLine and ResolveProgram turn a command line into argv and find its
 * program.
 */
#include "referee/player_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wordexp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace referee {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Splits on white space without consuming anything.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    size_t j = i;
    while (j < text.size() && !IsSpace(text[j])) ++j;
    if (j > i) tokens.push_back(text.substr(i, j - i));
    i = j;
  }
  return tokens;
}

// Only checks the characters a number may use, so words like "1e-3", "inf" or "nan" pass; the real
// parse comes later.
bool NumberCharacters(const std::string& token) {
  for (char c : token)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+')
      return false;
  return true;
}

// A prefix of "READYOK" is incomplete; exactly it is complete.
PlayerProcess::Parse ParseReadyOk(std::string& text);
PlayerProcess::Parse ParseBestShot(std::string& text);

}  // namespace

std::string ExitInfo::Describe() const {
  // A signal takes precedence over the exit status.
  if (signal != 0) return std::string("killed by signal ") + strsignal(signal);
  return "exited with status " + std::to_string(exit_status);
}

PlayerProcess::~PlayerProcess() {
  // Grace 0: a player still running when the object goes away is killed at once.
  if (pid_ > 0) Finish(std::chrono::milliseconds(0));
}

bool PlayerProcess::Start(const std::vector<std::string>& argv, std::string& error) {
  if (argv.empty()) {
    error = "empty command";
    return false;
  }
  const std::string program = ResolveProgram(argv[0]);
  if (program.empty()) {
    error = "no such program: " + argv[0];
    return false;
  }
  int input[2];
  int output[2];
  // The pipe to the player is made with O_DIRECT (packet mode), so each write is a separate packet
  // and one read by the player returns at most one message, although messages carry no newline.
  if (::pipe2(input, O_DIRECT | O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
    error = std::string("cannot make pipes: ") + std::strerror(errno);
    return false;
  }
  // argv is built before the fork so that the child only has to call dup2, execv and _exit.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // In the child, SIGPIPE goes back to its default because an ignored disposition would survive
  // exec. The descriptors made by dup2 do not carry O_CLOEXEC, so stdin and stdout stay open
  // across exec while the pipe ends close. If execv fails, the child exits with 127, which Exited
  // later reports.
  const pid_t child = ::fork();
  if (child < 0) {
    error = std::string("cannot fork: ") + std::strerror(errno);
    return false;
  }
  if (child == 0) {
    // Its own process group, so that killing the group takes whatever it started.
    ::setpgid(0, 0);
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::execv(program.c_str(), args.data());
    ::_exit(127);
  }
  ::setpgid(child, child);  // also from here, so the group exists before any kill
  ::close(input[0]);
  ::close(output[1]);
  pid_ = child;
  to_player_ = input[1];
  from_player_ = output[0];
  return true;
}

// Returns false if the player has been finished, if write fails (EPIPE when the player is gone),
// or if fewer bytes than the whole message are written.
bool PlayerProcess::Send(const std::string& message) {
  if (to_player_ < 0) return false;
  ssize_t written;
  do {
    written = ::write(to_player_, message.data(), message.size());
  } while (written < 0 && errno == EINTR);
  return written == static_cast<ssize_t>(message.size());
}

PlayerProcess::Wait PlayerProcess::ReadReadyOk(Clock::time_point deadline, std::string& reply) {
  return ReadUntil(deadline, reply, ParseReadyOk);
}

PlayerProcess::Wait PlayerProcess::ReadBestShot(Clock::time_point deadline, std::string& reply) {
  return ReadUntil(deadline, reply, ParseBestShot);
}

// The parser works on a copy of pending_ and erases the reply from its front; whatever is left
// becomes pending_. For example "READYOK\nBEST" gives the reply "READYOK\n" and leaves "BEST"
// pending. An illegal or timed-out read leaves pending_ as it is and returns all of it as the
// reply.
PlayerProcess::Wait PlayerProcess::ReadUntil(Clock::time_point deadline, std::string& reply,
                                             Parse (*parse)(std::string&)) {
  for (;;) {
    // What is already buffered may hold the reply.
    std::string text = pending_;
    switch (parse(text)) {
      case Parse::kComplete:
        reply = pending_.substr(0, pending_.size() - text.size());
        pending_ = text;
        return Wait::kReply;
      case Parse::kIllegal:
        reply = pending_;
        return Wait::kIllegal;
      case Parse::kIncomplete:
        break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The buffer is parsed again before the deadline is checked, so a reply that is already
    // complete is accepted even after time is up.
    if (left.count() < 0) {
      reply = pending_;
      return Wait::kTimeout;
    }
    pollfd fd{from_player_, POLLIN, 0};
    // Adding 1 ms keeps poll from waking just before the deadline, and the cap keeps the timeout
    // within an int. An interrupted poll (EINTR) counts as ready <= 0 and goes round the loop
    // again.
    const int ready =
        ::poll(&fd, 1, static_cast<int>(std::min<int64_t>(left.count() + 1, 1 << 30)));
    if (ready < 0 && errno != EINTR) return Wait::kClosed;
    if (ready <= 0) continue;
    char chunk[4096];
    const ssize_t got = ::read(from_player_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 bytes is end of output: the player closed stdout or exited.
    if (got <= 0) {
      reply = pending_;
      return Wait::kClosed;
    }
    pending_.append(chunk, static_cast<size_t>(got));
  }
}

// The first exit that is seen is cached in exit_, so later calls return it without waitpid.
// waitpid is polled every 2 ms until `wait` runs out; a wait of 0 checks once. A waitpid error
// gives nullopt as well.
std::optional<ExitInfo> PlayerProcess::Exited(std::chrono::milliseconds wait) {
  if (exit_) return exit_;
  if (pid_ <= 0) return std::nullopt;
  const auto until = Clock::now() + wait;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      ExitInfo info;
      info.exited = true;
      if (WIFEXITED(status)) info.exit_status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) info.signal = WTERMSIG(status);
      exit_ = info;
      return exit_;
    }
    if (done < 0 || Clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void PlayerProcess::Kill() {
  if (pid_ > 0) {
    ::kill(-pid_, SIGKILL);  // the whole group
    ::kill(pid_, SIGKILL);
  }
}

void PlayerProcess::Finish(std::chrono::milliseconds grace) {
  // Closing the player's input first gives it end of file while it has its grace period.
  if (to_player_ >= 0) ::close(to_player_);
  to_player_ = -1;
  if (pid_ > 0) {
    if (!Exited(grace)) {
      // After a kill, waiting goes on in 1-second rounds, each killing again, until the child is
      // reaped.
      Kill();
      while (!Exited(std::chrono::milliseconds(1000))) Kill();
    } else {
      ::kill(-pid_, SIGKILL);  // anything it left running in its group
    }
  }
  if (from_player_ >= 0) ::close(from_player_);
  from_player_ = -1;
  // pid_ -1 makes later Finish, Kill and the destructor do nothing for this player.
  pid_ = -1;
}

namespace {

// The text is compared only as far as both go: "READ" is incomplete and "READX" illegal. White
// space after the word is taken as part of the reply.
PlayerProcess::Parse ParseReadyOk(std::string& text) {
  static const std::string kReady = "READYOK";
  const size_t n = std::min(text.size(), kReady.size());
  if (text.compare(0, n, kReady, 0, n) != 0) return PlayerProcess::Parse::kIllegal;
  if (text.size() < kReady.size()) return PlayerProcess::Parse::kIncomplete;
  size_t rest = kReady.size();
  while (rest < text.size() && IsSpace(text[rest])) ++rest;
  text.erase(0, rest);
  return PlayerProcess::Parse::kComplete;
}

PlayerProcess::Parse ParseBestShot(std::string& text) {
  using P = PlayerProcess::Parse;
  static const std::string kHead = "BESTSHOT ";
  const size_t n = std::min(text.size(), kHead.size());
  // "BESTSHOT" without its space so far is incomplete, and anything that differs earlier is
  // illegal.
  if (text.compare(0, n, kHead, 0, n) != 0) return P::kIllegal;
  if (text.size() <= kHead.size()) return P::kIncomplete;
  // Two numbers and the curl digit, separated by single spaces.
  const std::string body = text.substr(kHead.size());
  const std::vector<std::string> tokens = Tokens(body);
  for (size_t k = 0; k < tokens.size() && k < 2; ++k)
    if (!NumberCharacters(tokens[k])) return P::kIllegal;
  // More than three words, or a third that is not exactly 0 or 1, is illegal, so "… 10" is
  // refused.
  if (tokens.size() > 3 || (tokens.size() == 3 && tokens[2] != "0" && tokens[2] != "1"))
    return P::kIllegal;
  if (tokens.size() < 3) return P::kIncomplete;
  // Complete once the curl digit is there; white space after it is dropped.
  size_t end = body.rfind(tokens[2]) + 1;
  while (end < body.size() && IsSpace(body[end])) ++end;
  text.erase(0, kHead.size() + end);
  return P::kComplete;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& command) {
  std::vector<std::string> words;
  wordexp_t expanded;
  // WRDE_NOCMD makes a command substitution such as $(…) an error. Any error gives an empty
  // vector, which main reports as an unreadable command line. Quotes are handled as a shell would:
  // "./p --name 'a b'" gives three words.
  if (::wordexp(command.c_str(), &expanded, WRDE_NOCMD) != 0) return words;
  for (size_t i = 0; i < expanded.we_wordc; ++i) words.emplace_back(expanded.we_wordv[i]);
  ::wordfree(&expanded);
  return words;
}

std::string ResolveProgram(const std::string& program) {
  if (program.empty()) return "";
  // A name with a slash is used as it is, if executable, and never looked up on PATH.
  if (program.find('/') != std::string::npos)
    return ::access(program.c_str(), X_OK) == 0 ? program : "";
  const char* path = std::getenv("PATH");
  // An empty PATH entry stands for the current directory. Because the loop runs while start <=
  // size, a trailing colon in "/bin:" also tries "./" plus the program.
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

}  // namespace referee
