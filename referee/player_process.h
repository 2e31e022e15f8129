// A player program as a child process: its standard input on a packet-mode
// pipe (one write, one read), its standard output read with deadlines, and
// its whole process group killed when it is done.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace referee {

using Clock = std::chrono::steady_clock;

// How a player left, once it has.
struct ExitInfo {
  bool exited = false;
  int exit_status = 0;  // when it exited normally
  int signal = 0;       // when a signal ended it
  std::string Describe() const;
};

class PlayerProcess {
 public:
  PlayerProcess() = default;
  PlayerProcess(const PlayerProcess&) = delete;
  PlayerProcess& operator=(const PlayerProcess&) = delete;
  ~PlayerProcess();  // kills and reaps whatever is left

  // Starts the program in a process group of its own. False, with a reason,
  // when it cannot be started.
  bool Start(const std::vector<std::string>& argv, std::string& error);

  // Writes one message with one write. False when the player is gone.
  bool Send(const std::string& message);

  enum class Wait { kReply, kTimeout, kClosed, kIllegal };
  enum class Parse { kComplete, kIncomplete, kIllegal };

  // Reads until `reply` holds one complete reply of the expected form:
  // "READYOK", or "BESTSHOT vx vy curl" (a line end after it is tolerated).
  // kIllegal as soon as the output cannot become such a reply; `reply` then
  // holds what was received.
  Wait ReadReadyOk(Clock::time_point deadline, std::string& reply);
  Wait ReadBestShot(Clock::time_point deadline, std::string& reply);

  // Waits up to `grace` for the player to exit by itself, then kills its
  // process group, and reaps it.
  void Finish(std::chrono::milliseconds grace);

  // Reaps the player if it has exited, waiting up to `wait` for it.
  std::optional<ExitInfo> Exited(std::chrono::milliseconds wait);

  pid_t pid() const { return pid_; }

 private:
  Wait ReadUntil(Clock::time_point deadline, std::string& reply, Parse (*parse)(std::string&));
  void Kill();

  pid_t pid_ = -1;
  int to_player_ = -1;
  int from_player_ = -1;
  std::string pending_;
  std::optional<ExitInfo> exit_;
};

// Splits a command line as a shell splits words (quotes, backslashes,
// variables; no command substitution). Empty on a syntax error.
std::vector<std::string> SplitCommandLine(const std::string& command);

// Where `program` would be run from: itself if it has a slash, else the
// first executable of that name on PATH. Empty when there is none.
std::string ResolveProgram(const std::string& program);

}  // namespace referee
