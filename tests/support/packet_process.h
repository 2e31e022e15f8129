// Runs a program with its standard input on a packet-mode pipe, so that each
// message written is exactly one read on the other side, and collects what
// it wrote and how it ended.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace packet {

// Everything written to a temporary file, from its start; closes it.
std::string ReadAll(FILE* file);

struct Finished {
  int exit_code = -1;  // -1 when killed by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

// Writes each message with one write, then closes the pipe (end of input),
// and waits up to `timeout_seconds` for the program to end (then kills it).
Finished Run(const std::vector<std::string>& argv, const std::vector<std::string>& messages,
             const std::vector<std::pair<std::string, std::string>>& environment = {},
             double timeout_seconds = 20.0);

}  // namespace packet
