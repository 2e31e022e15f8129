// What a player program may do to the machine. Isolated, it runs in
// namespaces of its own (bubblewrap's, from a fixed path): its own PID
// namespace, so that it sees no other process and everything it starts dies
// with it; no network, no io_uring, and no Unix socket but a pair of stream
// sockets; the
// file system read-only but for a private /tmp, /run and /dev/shm (where
// the host's /tmp shows only the entries that hold the program and the
// working folder); the files and folders it is told to hide replaced by
// empty ones; no capabilities; a clean environment; only its standard
// input, output and error open; and, when the referee runs as root, a user
// id of its own. Limits it cannot lift bound its memory, files and file
// sizes (and its processes, when it has a user id of its own: the kernel
// counts processes per user).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "process/sandbox_paths.h"

namespace process {

inline constexpr uint64_t kMiB = uint64_t{1} << 20;
inline constexpr uint64_t kPlayerFileBytes = 64 * kMiB;      // any one file it writes
inline constexpr uint64_t kPlayerPrivateBytes = 256 * kMiB;  // each of /tmp, /run, /dev/shm
inline constexpr uint64_t kPlayerOpenFiles = 256;
inline constexpr uint64_t kPlayerProcesses = 256;  // threads count too
// A isolated player's user id when the referee is root: this base plus the
// pid of the process that became the sandbox (unique while it lives); the
// shared "nobody" where the system refuses such ids.
inline constexpr uint32_t kSandboxUidBase = 1'000'000'000;
inline constexpr uint32_t kNobody = 65534;
// The sandbox program: found here only, never on PATH, where anyone could
// put a program of that name first.
inline constexpr const char* kBubblewrapPath = "/usr/bin/bwrap";

struct Isolation {
  bool isolated = false;
  // The whole player's memory: with a memory cgroup to join, every process
  // and every file it writes in memory; else each process's address space.
  // 0: unlimited.
  uint64_t memory_bytes = 0;
  int join_cgroup = -1;  // an open cgroup.procs that the child joins; -1: none
  // Variables passed to the player besides PATH, LANG, LC_*, TZ, HOME and
  // TMPDIR: "NAME" takes the referee's value (if it has one), "NAME=VALUE"
  // sets it.
  std::vector<std::string> passed_env;
  // Files and folders that the player must not see (absolute or relative
  // to the working folder); those that do not exist are left alone.
  std::vector<std::string> hidden;
};

// "" when programs can be isolated on this machine, else why not (no
// bubblewrap at its path, or one that anybody but root could have changed,
// namespaces refused): found once, by isolating a shell that checks that it
// runs in a PID namespace of its own.
const std::string& IsolationProblem();

// "" when the folders of `hidden` can be hidden from a player that runs
// `program` (a path) in `workdir`; else which one cannot, and why: a hidden
// folder that holds the program or the working folder would hide them too.
std::string HidingProblem(const std::vector<std::string>& hidden, const std::string& program,
                          const std::string& workdir);

// "" when the isolated player's user can run `program` (a path that this
// process can run): as root, the program, and the interpreter that its
// "#!" line names, must be open to all; else why not.
std::string IsolatedRunProblem(const std::string& program);

// The command that runs `program` (a path) with `args` isolated: bubblewrap,
// its options, then the program. `workdir` stays the working folder;
// `seccomp_fd` (which the child keeps open) holds UnixSocketFilter()'s
// program. As root, the child opens the folders on the player's way and
// hides what it must not see itself (MountSteps): else bubblewrap hides it.
std::vector<std::string> IsolatedCommand(const std::string& program,
                                         const std::vector<std::string>& args,
                                         const std::string& workdir, const Isolation& isolation,
                                         int seccomp_fd);

// The mounts that a child of root makes before it becomes the player's
// user (RunMountSteps): the folders on the way to the player's files that
// only root may enter opened as far as those files, and what it must not
// see hidden. Nothing for other users.
std::vector<MountStep> MountSteps(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& workdir, const Isolation& isolation);

// A sealed in-memory file holding the filter that refuses to make Unix
// sockets (AF_UNIX by socket(); socketpair stays), for bubblewrap's
// --seccomp; -1 with errno set when it cannot be made.
int UnixSocketFilter();

// Called in a child between fork and exec (async-signal-safe): sets the
// limits, joins the cgroup, then, as root, takes a user id of its own.
// False, with errno set, when a step fails.
bool IsolateChild(const Isolation& isolation);

// How a isolated program's exit reads: bubblewrap reports a death by signal
// N as exit status 128 + N.
int SignalOfIsolatedExit(int exit_status);

}  // namespace process
