// Whether a process still runs, for tests that check nothing is left behind.
#pragma once

#include <sys/types.h>

namespace packet {

// Alive means neither gone nor a zombie waiting to be reaped.
bool Alive(pid_t pid);

}  // namespace packet
