// A fixed set of shots on positions without overlapping stones, and a hash of
// every byte that the library writes for them. The hash pins the library's
// results: a record made by the referee replays only while every shot gives
// the same bytes, so any change of it is a change of the record format.
#pragma once

#include <cstdint>
#include <vector>

#include "curlsim/simulator.h"

namespace golden {

struct Shot {
  GameState state;  // before the shot
  ShotTarget target;
  int32_t time_limit_ms;
};

// The shots, made by an integer generator written down here (no floating
// point beyond exact conversions), so the set is the same for every build.
std::vector<Shot> shots();

// Shots taken from games of the bundled players, whose contacts the
// generated shots do not reach: in each, a moving stone curls along another
// (or pushes it) and touches it tens to thousands of times.
struct PlayedShot {
  GameState state;  // before the shot
  ShotVelocity velocity;
};
std::vector<PlayedShot> played_shots();

// FNV-1a over, shot by shot: the velocity that CreateShot writes (vx, vy,
// curl), the value Simulation returns, and the whole record it leaves; then,
// for each played shot, the value returned and the record left.
uint64_t hash_of_results();

// The hash, as the library gave it when the set was made (the engine as it
// was before its rewrite gives the same, played shots included). Results are
// promised bit-identical for every build of the library on this kind of
// machine (g++ or clang, -O0 or -O2): the engine's arithmetic is written out
// with -ffp-contract=off, and its only libm calls (log, exp, pow, sin, cos,
// hypot, sqrt) are the system's, shared by every build.
inline constexpr uint64_t kHash = 0xba075033fb85ff7fULL;

}  // namespace golden
