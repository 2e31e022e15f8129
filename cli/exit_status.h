// How every program of the referee ends: one meaning for each exit status,
// whatever the program.
#pragma once

namespace cli {

// A game or a run that reached its result, whoever lost or failed in it;
// also --help and --version.
inline constexpr int kExitDone = 0;
// A failure while running: a file that could not be written, a child program
// that could not be run, an error inside the program.
inline constexpr int kExitFailure = 1;
// Bad input or usage, refused before any work: an unknown or mistyped
// option, a value out of range, a missing or unreadable input file.
inline constexpr int kExitUsage = 2;

}  // namespace cli
