// Stopping a game from outside: SIGINT, SIGTERM and SIGHUP ask the referee to
// stop at once. The first such signal is remembered, and every wait of the
// game watches a descriptor that becomes readable when it arrives.
#pragma once

namespace process::stop {

// Installs the handlers (without SA_RESTART, so blocking calls return).
void Install();

// The signal that asked to stop, or 0 while none has.
int Signal();

// Readable once a stop was asked; -1 before Install().
int WakeFd();

}  // namespace process::stop
