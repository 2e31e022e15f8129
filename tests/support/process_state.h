// Whether a process still runs, for tests that check nothing is left behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace packet {

// Alive means neither gone nor a zombie waiting to be reaped.
bool Alive(pid_t pid);

// The live processes running `program` (their first argument) with
// `marker` among their arguments, as this machine's /proc shows them: found
// the same way whether or not they run in namespaces of their own.
std::vector<pid_t> ProcessesWith(const std::string& program, const std::string& marker);

// The file descriptors this process has open, for tests that check none leaks.
int OpenDescriptors();

}  // namespace packet
