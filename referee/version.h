// The programs' names and version, as --version prints them and the files
// they write keep them. The number is the project's, set once in the top
// CMakeLists.txt.
#pragma once

namespace referee {

inline constexpr const char* kVersion = "curling-match " CURLING_VERSION;
inline constexpr const char* kTournamentVersion = "curling-tournament " CURLING_VERSION;

}  // namespace referee
