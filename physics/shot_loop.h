// The shot loop: plays one shot on a set of stones by conservative
// advancement. Every iteration removes the stones that reached a line,
// resolves the contacts of touching stones, finds the longest step that
// provably skips no contact and no line (physics/step_bounds.h), and moves
// every moving stone to the end of that step in closed form
// (physics/motion_law.h). There is no time grid: a shot without any contact
// takes a handful of iterations, and a contact is resolved at a gap below
// the contact tolerance.
#pragma once

#include <cstdint>

#include "curlsim/simulator.h"
#include "physics/shot_observer.h"
#include "physics/stone.h"

namespace physics {

inline constexpr int kStoneCount = 16;

// The work of one shot is bounded by this many iterations, whatever the
// input. Most shots of play take a few dozen; a stone that curls along
// another at rest touches it at every step: of 256 000 shots of games
// between the bundled players, the longest took 4034 iterations (1.5 ms;
// 3997 contacts). The cap sits a quarter above that, so that no input,
// however hostile, costs much more than the longest shot of play.
inline constexpr int kIterationCap = CURLSIM_WORK_CAP_STEPS;

// And by this many collisions. The longest shot of those games had 3997, one
// an iteration; stones given jammed together (a ring of touching stones, a
// cluster) can move as one at walking pace and exchange several impulses at
// every step. The same margin as the iteration cap.
inline constexpr int kCollisionCap = 5000;

// Stones given overlapping by more than this (m) pass through each other
// until they have come apart: stones that the library itself left at rest
// overlap only by the rounding of float coordinates, well under it.
inline constexpr double kOverlapAllowance = 1e-5;

// The stones of one shot. Only the stones in `in_play` hold a state.
struct Scene {
  Stone stones[kStoneCount];
  uint32_t in_play = 0;  // bit i: stone i is in play
  int thrown = -1;       // index of the thrown stone

  void place_at_rest(int i, double x, double y);
  // Sets stone i moving at time 0 as the thrown stone.
  void release(int i, double x, double y, double vx, double vy, int spin);
  bool is_in_play(int i) const { return (in_play >> i & 1u) != 0; }
};

enum class ShotEnd {
  kAtRest,     // every stone came to rest
  kTimeLimit,  // stopped at the time limit, stones where they were
  kWorkCap,    // stopped at kIterationCap or kCollisionCap, stones where they were
};

struct ShotOutcome {
  int collisions = 0;
  int iterations = 0;
  ShotEnd end = ShotEnd::kAtRest;
  // Simulated time at which the loop stopped: the time limit, or the moment
  // the work cap stopped every stone. (At rest, stones that nothing could
  // touch any more may have been sent to their rest points sooner.)
  double time = 0.0;
};

// Runs the shot until every stone rests, or until time_limit seconds after
// the release when time_limit >= 0, or until iteration_cap iterations or the
// iteration in which the collisions reach kCollisionCap. Stones that leave
// play are taken out of `in_play`; a stone stopped early is not judged.
// Tests lower the iteration cap to reach it.
ShotOutcome run_shot(Scene& scene, double time_limit, int iteration_cap = kIterationCap);

// The same loop, telling an observer of every contact and every stone that
// leaves play. (A loop of its own, so that the one above stays as it was.)
ShotOutcome run_shot(Scene& scene, double time_limit, int iteration_cap, ShotObserver& observer);

}  // namespace physics
