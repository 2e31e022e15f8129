#include "process/sandbox_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace process {

const Lifeline& OwnLifeline() {
  static const Lifeline lifeline = [] {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Lifeline{};
    return Lifeline{fds[0], fds[1]};
  }();
  return lifeline;
}

void GuardSandbox(pid_t sandbox, int lifeline) {
  // Step 1. Nothing of the referee's or the player's stays open here: the
  // player's pipes must close when the sandbox ends.
  if (lifeline > 0) ::close_range(0, static_cast<unsigned>(lifeline) - 1, 0);
  ::close_range(static_cast<unsigned>(lifeline) + 1, ~0U, 0);
  const int sandbox_fd = static_cast<int>(::syscall(SYS_pidfd_open, sandbox, 0));
  // Step 2. The sandbox's end, or the referee's.
  for (;;) {
    pollfd fds[2] = {{lifeline, POLLIN, 0}, {sandbox_fd, POLLIN, 0}};
    const int ready = ::poll(fds, sandbox_fd >= 0 ? 2 : 1, sandbox_fd >= 0 ? -1 : 10);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && fds[0].revents != 0) break;  // the referee is gone
    int status = 0;
    rusage usage{};
    if (::wait4(sandbox, &status, WNOHANG, &usage) != sandbox) continue;
    // Step 3. The sandbox ended: end the same way.
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int signal = WTERMSIG(status);
    ::signal(signal, SIG_DFL);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);
  }
  // Step 4. The referee is gone: the group goes, this guardian with it.
  ::kill(0, SIGKILL);
  ::_exit(127);
}

}  // namespace process
