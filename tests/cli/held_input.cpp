/*
 * Starts the program in a forked child whose standard input is the read end of a pipe that the
 * parent holds open and never writes to. Standard output and error go to temporary files. The
 * parent polls every 2 ms until the child exits, or kills and reaps it once the timeout passes. It
 * closes the write end only then, so the child never sees its input end while it runs. The exit
 * code is set only for a normal exit, and both files are then read back with ReadAll.
 */
#include "tests/cli/held_input.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "tests/support/packet_process.h"

namespace cli_test {

using packet::ReadAll;

Ended RunWithInputHeld(const std::vector<std::string>& argv, double timeout_seconds) {
  // Step 1. The child, its input a pipe that nobody writes to or closes.
  int input[2];
  // O_CLOEXEC drops both pipe ends at exec, while the dup2 copy on standard input keeps the read
  // end.
  if (::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) throw std::runtime_error("tmpfile failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(::fileno(out), STDOUT_FILENO);
    ::dup2(::fileno(err), STDERR_FILENO);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(input[0]);
  // Step 2. Its end, or the timeout; the input closed only then.
  int status = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::close(input[1]);
  Ended ended;
  if (WIFEXITED(status)) ended.exit_code = WEXITSTATUS(status);
  ended.out = ReadAll(out);
  ended.err = ReadAll(err);
  return ended;
}

}  // namespace cli_test
