/*
 * Starts a program with a fork and execv, feeds its standard input through a packet-mode pipe, and
 * captures its output and errors in temporary files. The caller gets back the exit code or signal
 * and the full text the program wrote.
 */
#include "tests/support/packet_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace packet {

std::string ReadAll(FILE* file) {
  std::string text;
  // The child shared this file's offset and moved it while writing, so reading starts over from
  // the beginning. The file is closed here and must not be used again.
  std::rewind(file);
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  std::fclose(file);
  return text;
}

Finished Run(const std::vector<std::string>& argv, const std::vector<std::string>& messages,
             const std::vector<std::pair<std::string, std::string>>& environment,
             double timeout_seconds) {
  // Writing to a child that has already exited then fails with an error instead of killing the
  // test process, and the write loop stops.
  std::signal(SIGPIPE, SIG_IGN);
  int input[2];
  // Both ends close on exec, but dup2 clears that flag on the child's standard input, so only the
  // copy on standard input stays open.
  if (::pipe2(input, O_DIRECT | O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  // execv does no PATH search, so argv[0] must be a path. Exit code 127 means the exec failed.
  if (child == 0) {
    ::dup2(input[0], STDIN_FILENO);
    ::dup2(::fileno(out), STDOUT_FILENO);
    ::dup2(::fileno(err), STDERR_FILENO);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(input[0]);
  // Each message goes out in one write, so the program receives it as one packet.
  for (const std::string& message : messages)
    if (::write(input[1], message.data(), message.size()) < 0) break;
  ::close(input[1]);

  Finished finished;
  int status = 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  // The parent polls every 2 ms. On timeout it sends SIGKILL and reaps the child, so no zombie is
  // left behind.
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A killed child keeps exit_code -1 and reports its signal, for example SIGKILL after a timeout.
  if (WIFEXITED(status)) finished.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) finished.signal = WTERMSIG(status);
  finished.out = ReadAll(out);
  finished.err = ReadAll(err);
  return finished;
}

}  // namespace packet
