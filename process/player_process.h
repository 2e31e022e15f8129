// A player program as a child process: its standard input on a packet-mode
// pipe (one write, one read), its standard output read against deadlines,
// and its whole process group killed when it is done.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "process/line_relay.h"
#include "process/memory_cgroup.h"
#include "process/spawn.h"
#include "protocol/messages.h"

namespace process {

using Clock = std::chrono::steady_clock;

// How a wait for a reply ended.
enum class Wait {
  kReply,      // a complete, legal reply
  kNonFinite,  // a legal "BESTSHOT" whose velocity is not finite
  kIllegal,    // bytes that cannot become a legal reply
  kStalled,    // part of a reply, then nothing more for the stall limit
  kTimeout,    // the deadline passed first
  kClosed,     // the player closed its output
  kStopped,    // the referee was asked to stop
};

// How a write to the player ended.
enum class Sent {
  kSent,     // the whole message is in the player's input
  kGone,     // the player closed its input or exited
  kUnread,   // its input stayed full until the deadline: it stopped reading
  kStopped,  // the referee was asked to stop
};

struct Reply {
  Wait wait = Wait::kTimeout;
  std::string text;  // the reply, or what was received of it
  ShotVelocity velocity{};
};

class PlayerProcess {
 public:
  PlayerProcess() = default;
  PlayerProcess(const PlayerProcess&) = delete;
  PlayerProcess& operator=(const PlayerProcess&) = delete;
  ~PlayerProcess();  // kills and reaps whatever is left

  // Starts the program in a process group of its own, isolated when
  // `isolation` says so (its memory limit then in a memory cgroup of its
  // own where the machine offers one); it is killed when the referee dies. With an
  // `error_label`, each line of its standard error goes to the referee's
  // with that label (see line_relay.h), or to `errors_to` when one is given;
  // without one it writes to the referee's itself. False, with a reason,
  // when it cannot be started.
  bool Start(const std::vector<std::string>& argv, std::string& error,
             const process::Isolation& isolation = {}, const std::string& error_label = "",
             int errors_to = -1);

  // Writes one message with one write, waiting until `deadline` at most
  // for room in the player's input: a player that stops reading cannot
  // block the referee.
  Sent Send(std::string_view message, Clock::time_point deadline);

  // What the player sent while no reply was due (after the blanks and line
  // end that may end its last reply), without waiting; "" when nothing.
  std::string Unasked();

  // Reads until the bytes received make a reply that `judge` calls complete
  // or illegal, the deadline passes, or a started reply stalls for `stall`.
  Reply Read(protocol::Judgement (*judge)(std::string_view), Clock::time_point deadline,
             std::chrono::milliseconds stall);

  // Told every message sent (`to_player` true) and every reply read, or what
  // was read of one, as the bytes are.
  using Transcript = std::function<void(bool to_player, std::string_view text)>;
  void set_transcript(Transcript transcript) { transcript_ = std::move(transcript); }

  // Waits up to `grace` for the player to exit by itself, then kills its
  // process group, reaps it, and relays the rest of its standard error.
  void Finish(std::chrono::milliseconds grace);

  // Reaps the player if it has exited, waiting up to `wait` for it.
  std::optional<ExitInfo> Exited(std::chrono::milliseconds wait);

  pid_t pid() const { return pid_; }

  // The tally lines of its relayed standard error (all of them after Finish).
  protocol::Tallies Tallies() const { return errors_.Tallies(); }

  // Stops every process of the player (SIGSTOP: it cannot be caught), so
  // that none takes the processor from the player who thinks; Resume lets
  // them go on.
  void Pause();
  void Resume();

  // Whether the whole player's memory is counted as one (a memory cgroup);
  // else its limit bounds each process alone.
  bool memory_counted_whole() const { return memory_.has_value(); }
  // With a memory cgroup: the processes that the kernel killed because the
  // player went over its limit, and the most memory it held.
  int64_t MemoryKills() const { return memory_ ? memory_->OomKills() : 0; }
  uint64_t MemoryPeakBytes() const { return memory_ ? memory_->PeakBytes() : 0; }

 private:
  pid_t pid_ = -1;
  bool isolated_ = false;
  bool paused_ = false;
  std::optional<process::MemoryCgroup> memory_;
  int to_player_ = -1;
  int from_player_ = -1;
  std::string pending_;       // received, not yet part of a reply
  bool after_reply_ = false;  // a reply's trailing blanks may still arrive
  std::optional<ExitInfo> exit_;
  Transcript transcript_;
  process::LineRelay errors_;

  // How the player ended, from its wait status and resource use.
  ExitInfo Ended(int status, const rusage& usage) const;

  Reply ReadReply(protocol::Judgement (*judge)(std::string_view), Clock::time_point deadline,
                  std::chrono::milliseconds stall);
};

// Splits a command line as a shell splits words: quotes, backslashes,
// variables, a leading ~, and file-name patterns (a word with * ? or [
// becomes the files it matches, or stays as it is when none does); no
// command substitution. Empty on a syntax error.
std::vector<std::string> SplitCommandLine(const std::string& command);

// The program called `name` in the folder of the running program: the
// referee's programs find each other (and the bundled player) there.
std::string ProgramBeside(const std::string& name);

}  // namespace process
