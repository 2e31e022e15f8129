// What a player program may do to the machine. Isolated, it runs in
// namespaces of its own (bubblewrap's): its own PID namespace, so that it
// sees no other process and everything it starts dies with it; no network;
// the file system read-only but for a private /tmp (where the host's /tmp
// shows only the entries that hold the program and the working folder); no
// capabilities; and,
// when the referee runs as root, a user id of its own. Limits it cannot lift
// bound its memory, files and file sizes (and its processes, when it has a
// user id of its own: the kernel counts processes per user).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace process {

inline constexpr uint64_t kMiB = uint64_t{1} << 20;
inline constexpr uint64_t kPlayerFileBytes = 64 * kMiB;      // any one file it writes
inline constexpr uint64_t kPlayerPrivateBytes = 256 * kMiB;  // its whole /tmp
inline constexpr uint64_t kPlayerOpenFiles = 256;
inline constexpr uint64_t kPlayerProcesses = 256;  // threads count too
// A isolated player's user id when the referee is root: this base plus the
// pid of the process that became the sandbox (unique while it lives); the
// shared "nobody" where the system refuses such ids.
inline constexpr uint32_t kSandboxUidBase = 1'000'000'000;
inline constexpr uint32_t kNobody = 65534;

struct Isolation {
  bool isolated = false;
  uint64_t memory_bytes = 0;  // address space; 0: unlimited
};

// "" when programs can be isolated on this machine, else why not (no
// bubblewrap, namespaces refused): found once, by isolating /bin/true.
const std::string& IsolationProblem();

// The command that runs `program` (a path) with `args` isolated: bubblewrap,
// its options, then the program. `workdir` stays the working folder.
std::vector<std::string> IsolatedCommand(const std::string& bwrap, const std::string& program,
                                         const std::vector<std::string>& args,
                                         const std::string& workdir);

// Called in a child between fork and exec (async-signal-safe): sets the
// limits, then, as root, takes a user id of its own. False, with errno set,
// when a step fails.
bool IsolateChild(const Isolation& isolation);

// How a isolated program's exit reads: bubblewrap reports a death by signal
// N as exit status 128 + N.
int SignalOfIsolatedExit(int exit_status);

}  // namespace process
