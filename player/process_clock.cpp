#include "player/process_clock.h"

#include <chrono>

namespace player {

namespace {
// Taken when the process starts, before main.
const std::chrono::steady_clock::time_point process_start = std::chrono::steady_clock::now();
}  // namespace

int32_t ProcessClockMilliseconds() {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - process_start);
  return static_cast<int32_t>(elapsed.count());
}

}  // namespace player
