// The referee's name and version, as --version prints it and the record
// keeps it. The number is the project's, set once in the top CMakeLists.txt.
#pragma once

namespace referee {

inline constexpr const char* kVersion = "curling-match " CURLING_VERSION;

}  // namespace referee
