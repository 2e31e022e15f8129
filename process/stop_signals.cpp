/*
 * Records the first of SIGINT, SIGTERM or SIGHUP for Signal() and writes one byte per signal to a
 * non-blocking pipe whose reading end WakeFd() returns, so a poll can wake; until Install runs,
 * they return 0 and -1.
 */
#include "process/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace process::stop {
namespace {

volatile sig_atomic_t g_signal = 0;
int g_pipe[2] = {-1, -1};

void OnStopSignal(int signal) {
  // Only the first signal is kept; later ones still write a byte.
  if (g_signal == 0) g_signal = signal;
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(g_pipe[1], &byte, 1);
}

}  // namespace

void Install() {
  // A second call keeps the pipe and only sets the handlers again; if the pipe cannot be made, no
  // handler is set.
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

int Signal() { return g_signal; }

int WakeFd() { return g_pipe[0]; }

}  // namespace process::stop
