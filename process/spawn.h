// Starting a child program: the one place that forks and execs. The child
// runs in a process group of its own (killing the group takes whatever it
// started) and is killed when this process dies, even by SIGKILL. An exec
// that fails is reported with its reason, not as an exit status.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "process/isolation.h"

namespace process {

struct Spawned {
  pid_t pid = -1;
  int input = -1;   // the child's standard input, when asked for; else -1
  int output = -1;  // the child's standard output
  int errors = -1;  // the child's standard error, when asked for; else -1
};

enum class Input {
  kInherited,   // the child reads what this process reads
  kPacketPipe,  // a packet-mode pipe: each write arrives as one read
};

enum class Errors {
  kInherited,  // the child writes to this process's standard error
  kPiped,      // to a pipe whose reading end is Spawned::errors
};

// Starts `argv` (its first word found as ResolveProgram finds it), isolated
// when `isolation` says so. Nothing is left open or running when it fails:
// false, with the reason in `error`.
std::optional<Spawned> Spawn(const std::vector<std::string>& argv, Input input, std::string& error,
                             const Isolation& isolation = {}, Errors errors = Errors::kInherited);

// How a child ended, from its wait status.
struct ExitInfo {
  int exit_status = 0;           // when it exited normally
  int signal = 0;                // when a signal ended it
  long peak_kib = 0;             // the most resident memory of it and its children, when known
  std::string Describe() const;  // "exited with status 2", "killed by signal Killed"
};
ExitInfo FromWaitStatus(int status);

// Where `program` would be run from: itself if it has a slash, else the
// first file of that name on PATH. Sets `problem` ("no such program",
// "is a directory", "is not executable") and returns "" when it cannot run.
std::string ResolveProgram(const std::string& program, std::string& problem);

}  // namespace process
