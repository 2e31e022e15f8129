/*
 * Runs a child program with its standard output on a pipe: StartWorker forks and execs it in its
 * own process group, StopWorker asks it to end with SIGTERM, and ReapWorker waits for it and
 * closes the pipe, leaving the Worker with pid and output at -1.
 */
#include "tournament/worker.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace referee::tournament {

bool StartWorker(const std::vector<std::string>& argv, Worker& worker, std::string& error) {
  // Step 1. Everything the child needs, before the fork.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t parent = ::getpid();

  // Step 2. The child: async-signal-safe calls only, then exec.
  const pid_t child = ::fork();
  if (child < 0) {
    error = std::string("cannot fork: ") + std::strerror(errno);
    ::close(output[0]);
    ::close(output[1]);
    return false;
  }
  if (child == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before PR_SET_PDEATHSIG took hold, the child already has a new parent and
    // gives up with 127.
    if (::getppid() != parent) ::_exit(127);
    ::signal(SIGPIPE, SIG_DFL);
    ::dup2(output[1], STDOUT_FILENO);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::setpgid(child, child);
  ::close(output[1]);
  worker.pid = child;
  worker.output = output[0];
  worker.text.clear();
  return true;
}

void StopWorker(const Worker& worker) {
  // The guard keeps a reaped worker's pid of -1 from reaching kill, where it would signal every
  // process the caller may signal.
  if (worker.pid > 0) ::kill(worker.pid, SIGTERM);
}

int ReapWorker(Worker& worker) {
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(worker.pid, &status, 0);
  } while (done < 0 && errno == EINTR);
  if (worker.output >= 0) ::close(worker.output);
  worker.output = -1;
  worker.pid = -1;
  return status;
}

}  // namespace referee::tournament
