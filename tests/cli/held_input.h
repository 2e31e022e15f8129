// Runs a program whose standard input stays open and silent while it runs,
// as a player's does before the referee writes: a program that reads it
// waits until the timeout kills it.
#pragma once

#include <string>
#include <vector>

namespace cli_test {

struct Ended {
  int exit_code = -1;  // -1 when killed (by the timeout or a signal)
  std::string out;
  std::string err;
};

Ended RunWithInputHeld(const std::vector<std::string>& argv, double timeout_seconds = 20.0);

}  // namespace cli_test
