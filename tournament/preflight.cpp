#include "tournament/preflight.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "process/isolation.h"
#include "process/player_process.h"
#include "protocol/messages.h"
#include "tournament/say.h"

namespace tournament {
namespace {

// The most of a refused reply that a failure quotes.
constexpr size_t kShownReplyBytes = 48;
// The label of the player's standard error lines as they are kept.
constexpr std::string_view kErrorLabel = "pre-flight";
// The most of a check's answer that its process hands back.
constexpr size_t kMaxAnswerBytes = size_t{16} << 10;

// Why a player that went quiet did: it exited, or only closed its output.
std::string Gone(process::PlayerProcess& player) {
  if (const auto exit = player.Exited(std::chrono::milliseconds(500)))
    return exit->Describe() + " before answering ISREADY";
  return "closed its output before answering ISREADY";
}

// "" when the started player answers "ISREADY" in time, else why not.
std::string AskReady(process::PlayerProcess& player, const options::GameOptions& options) {
  // Step 1. The question, waiting for room no longer than the stall limit.
  switch (player.Send(protocol::kIsReady, process::Clock::now() + options.stall)) {
    case process::Sent::kSent:
      break;
    case process::Sent::kGone:
      return Gone(player);
    case process::Sent::kStopped:
      return "stopped by a signal";
    case process::Sent::kUnread:
      return "left ISREADY unread for " + std::to_string(options.stall.count()) + " ms";
  }
  // Step 2. The answer, judged as a game judges it.
  const process::Reply reply = player.Read(
      protocol::JudgeReadyOk, process::Clock::now() + options.ready_timeout, options.stall);
  switch (reply.wait) {
    case process::Wait::kReply:
      return "";
    case process::Wait::kTimeout:
      return "no READYOK to ISREADY within " + std::to_string(options.ready_timeout.count()) +
             " ms";
    case process::Wait::kClosed:
      return Gone(player);
    case process::Wait::kStopped:
      return "stopped by a signal";
    case process::Wait::kNonFinite:
    case process::Wait::kIllegal:
    case process::Wait::kStalled:
      break;
  }
  return "answered \"" + protocol::ShowPrefix(reply.text, kShownReplyBytes) + "\" to ISREADY";
}

// What the relay kept in `fd` of a player's standard error, its lines
// joined by " | " without their labels, cut to kShownPlayerErrorBytes.
std::string ErrorText(int fd) {
  std::string kept(kShownPlayerErrorBytes + 1, '\0');
  const ssize_t got = ::pread(fd, kept.data(), kept.size(), 0);
  kept.resize(got > 0 ? static_cast<size_t>(got) : 0);
  const bool cut = kept.size() > kShownPlayerErrorBytes;
  std::string text;
  size_t start = 0;
  while (start < kept.size()) {
    size_t end = kept.find('\n', start);
    if (end == std::string::npos) end = kept.size();
    std::string line = kept.substr(start, end - start);
    const std::string label = "[" + std::string(kErrorLabel) + "] ";
    if (line.rfind(label, 0) == 0) line.erase(0, label.size());
    if (!line.empty()) text += (text.empty() ? "" : " | ") + line;
    start = end + 1;
  }
  if (cut) text += " [cut]";
  return text;
}

// "" when the player starts and answers, else why not, with what it wrote
// on its standard error.
std::string ReadyProblem(const Entrant& entrant, const options::GameOptions& options) {
  // Step 1. A file in memory that keeps its standard error.
  const int errors = ::memfd_create("player-errors", MFD_CLOEXEC);
  if (errors < 0) return std::string("cannot keep its standard error: ") + std::strerror(errno);
  // Step 2. Started as a game starts it, then asked.
  process::Isolation isolation;
  isolation.isolated =
      options.isolation != options::Isolation::kOff && process::IsolationProblem().empty();
  isolation.memory_bytes = options.player_memory_mib * process::kMiB;
  isolation.passed_env = options.player_env;
  isolation.hidden = options.hidden;
  std::string problem;
  {
    process::PlayerProcess player;
    std::string error;
    const std::vector<std::string> words = process::SplitCommandLine(entrant.command);
    if (words.empty())
      problem = "cannot read its command line";
    else if (!player.Start(words, error, isolation, std::string(kErrorLabel), errors))
      problem = "could not start: " + error;
    else
      problem = AskReady(player, options);
    player.Finish(std::chrono::milliseconds(0));
  }
  // Step 3. What it said on its standard error, once the relay is done.
  if (!problem.empty())
    if (const std::string said = ErrorText(errors); !said.empty()) problem += ": " + said;
  ::close(errors);
  return problem;
}

// Blanks this process's command line as others see it (/proc/PID/cmdline):
// the run's --seed is there, and a player run as it is can read its
// parent's. The arguments lie end to end from the program's name.
void HideCommandLine() {
  std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
  const std::string args((std::istreambuf_iterator<char>(cmdline)),
                         std::istreambuf_iterator<char>());
  if (args.empty() || program_invocation_name == nullptr) return;
  std::memset(program_invocation_name, 0, args.size());
}

// ReadyProblem in a process of its own, as a game's referee is one: a
// player run as it is can reach its parent (/proc/$PPID: its output, its
// life), and must reach nothing of the run's. Nothing when that process
// did not hand back an answer (a player killed it): the games judge such a
// player, as they judge any other.
std::optional<std::string> CheckApart(const Entrant& entrant, const options::GameOptions& options) {
  // Step 1. A pipe for the answer, kept from the player (close-on-exec).
  int answer[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) return ReadyProblem(entrant, options);
  std::cout.flush();
  std::cerr.flush();
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(answer[0]);
    ::close(answer[1]);
    return ReadyProblem(entrant, options);
  }
  // Step 2. The child checks, its standard output going nowhere, and hands
  // back its answer, short enough to fit the pipe without a reader.
  if (child == 0) {
    ::close(answer[0]);
    HideCommandLine();
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    const std::string problem = ReadyProblem(entrant, options).substr(0, kMaxAnswerBytes);
    const std::string text = "checked:" + problem;
    const bool sent =
        ::write(answer[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(sent ? 0 : 1);
  }
  // Step 3. Its end, then its answer: what the pipe holds, without waiting
  // for anything the player may have left holding it open.
  ::close(answer[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ::fcntl(answer[0], F_SETFL, O_NONBLOCK);
  std::string text(kMaxAnswerBytes + 64, '\0');
  const ssize_t got = ::read(answer[0], text.data(), text.size());
  ::close(answer[0]);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  const std::string_view mark = "checked:";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.rfind(mark, 0) != 0)
    return std::nullopt;
  return text.substr(mark.size());
}

}  // namespace

std::string PreflightProblem(const std::vector<Entrant>& entrants,
                             const options::GameOptions& options) {
  // A write to a player gone away is seen as a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  for (const Entrant& entrant : entrants) {
    const std::string player =
        protocol::ShowBytes(entrant.name) + " (" + protocol::ShowBytes(entrant.command) + ")";
    const std::optional<std::string> problem = CheckApart(entrant, options);
    if (!problem)
      Say("warning: player " + player +
          ": the check that it starts ended without an answer (did it end its referee?): "
          "its games judge it");
    else if (!problem->empty())
      return player + ": " + *problem;
  }
  return "";
}

}  // namespace tournament
