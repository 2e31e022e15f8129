// The shot search: one hypothetical shot, the sweep of candidate targets
// across one stone, and the budgeted, timed refinement around a candidate.
//
// Every shot is played on a copy of the given state; the caller's state is
// never changed. Coordinates are single precision, and every step below is
// taken in single precision.
#pragma once

#include <cstdint>
#include <vector>

#include "curlsim/simulator.h"

namespace player {

// The best shot found so far. `value` is the reference that every refined
// point is compared with: the decision sets it, the refinement only reads it.
struct BestShot {
  float x;
  float y;
  float curl;  // 1.0 for curl 1, 0.0 for curl 0
  float value;
};

// A point or candidate is promising while its value stays above this share
// of the reference value (strictly).
inline constexpr float kPromisingFraction = 0.83f;

// The execution error that every trial shot asks the simulator for.
inline constexpr float kTrialShotError = 0.145f;

// Plays the shot aimed at (x, y) with `curl` on a copy of `state` and
// returns the position after it.
GameState SimulateShot(GameState state, float x, float y, uint8_t curl);

// Sweeps targets across stone `index`, 2.5 lower in y, each tried with curl 0
// (first pass) and curl 1 (second pass); appends each target to `targets` and
// returns the simulated outcomes in the same order. An index outside 0 to 15
// or a stone x that is not finite gives no targets.
std::vector<GameState> GenerateCandidates(const GameState& state, int32_t index,
                                          std::vector<ShotTarget>& targets);

// Shots left to the side to move in the game, this one included: the divisor
// of its time allowance. At least 1.
int64_t ShotsLeftForSide(const GameState& state);

// One node of the refinement walk at (x, y): stops at once when a budget or
// the time allowance is spent; otherwise simulates both curls there, records
// the point in `best` when a curl beats best.value, spends one unit of each
// budget, and, while the better curl stays promising, walks on one lattice
// step further in y (x - step first from a -1 node, then x + step).
struct RefineNode {
  float x = 0.0f, y = 0.0f;
  int32_t direction = -1;  // -1 or +1: the step that led here across the sheet
  int32_t y_sign = 1;      // -1 or +1: the walk's direction along the sheet
};
// What stays the same over one decision's walks: the position before the
// shot, the side to move, its clock and when the GO line was read.
struct RefineSetting {
  const GameState& state;
  int32_t side = 0;
  int32_t own_time = 0;
  int32_t start_clock = 0;
};
// Nodes left: in this walk, and in the whole decision.
struct RefineBudgets {
  int32_t tree = 0;
  int32_t total = 0;
};
void RefineShot(BestShot& best, const RefineNode& node, const RefineSetting& setting,
                RefineBudgets& budgets);

}  // namespace player
