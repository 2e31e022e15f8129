// One-ply greedy shot choice: every candidate target is played once, with no
// execution error, on a copy of the position, and the shot whose result
// would score best if the end stopped now is chosen.
#pragma once

#include <cstddef>
#include <vector>

#include "curlsim/simulator.h"
#include "rules/rule_set.h"

namespace tactics {

// Candidate rest points: a grid over the house, and for each opponent stone
// in play a point at it (a hit that stays, a tap), beyond it (a takeout) and
// short of it (a guard). Each is tried with both curls.
std::vector<ShotTarget> GreedyTargets(const GameState& state);

// At least GreedyTargets(state).size() for any position with at most
// `stones` stones of the other side in play.
size_t MostGreedyTargets(int stones);

struct GreedyChoice {
  ShotTarget target{};
  ShotVelocity velocity{};
  GameState after{};          // the position the shot leads to, with no error
  int score = 0;              // the end's points from the thrower's side if it stopped now
  float own_distance = 0.0f;  // squared tee distance of its nearest stone; inf with none
  int tried = 0;              // candidates simulated
};

// The candidate's result, with no execution error. False when the library
// refuses the shot.
bool PlayTarget(const GameState& state, ShotTarget target, GreedyChoice& result);

// Whether `a` ranks above `b`: a higher score, or the same score with its own
// nearest stone nearer the tee.
bool Prefer(const GreedyChoice& a, const GreedyChoice& b);

// The best candidate by score, then by its own nearest stone; a shot that
// the free guard zone rule of `rules` would void is never chosen. When every
// candidate would void, a throw-away that stops short of the far hog line.
GreedyChoice ChooseGreedyShot(const GameState& state,
                              rules::RuleSet rules = rules::RuleSet::kStandard);

}  // namespace tactics
