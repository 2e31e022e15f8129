// The process clock: wall-clock milliseconds since the process started, as a
// 32-bit count. Defined by whoever links the search: the player links the
// real clock, tests link one whose time they set.
#pragma once

#include <cstdint>

namespace player {

int32_t ProcessClockMilliseconds();

}  // namespace player
