// What ends a sandbox when its referee dies at any moment, even by SIGKILL.
//
// bubblewrap starts its sandbox's first process, then sets that process to
// die with it only after a handshake: a referee killed meanwhile leaves it
// waiting forever. So a isolated player's process group starts with a
// guardian, a small process that forks the sandbox and waits for it. It
// watches the referee's lifeline, a pipe whose writing end only the referee
// holds: when that end closes, the referee is gone, and the guardian kills
// its whole process group, the waiting sandbox with it. Otherwise it ends
// as the sandbox ended, so that the referee sees the sandbox's exit.
#pragma once

#include <sys/types.h>

namespace process {

struct Lifeline {
  int read = -1;   // for guardians
  int write = -1;  // held by this process alone (closed on exec)
};

// This process's lifeline, made at the first call; both ends -1 when it
// could not be made.
const Lifeline& OwnLifeline();

// Called in the forked guardian (async-signal-safe; never returns): closes
// every descriptor but the lifeline's reading end, then waits for
// `sandbox`, its child, or for the referee's end.
[[noreturn]] void GuardSandbox(pid_t sandbox, int lifeline);

}  // namespace process
