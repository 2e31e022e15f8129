// The search for a shot: every candidate is screened by a few samples under
// the execution error and ranked by kernel regression over the space of
// shots; the best of them (and of every kind) go on to a successive-halving
// bandit that values each sample by playing the end out; the bandit's best
// is then refined in the continuous space of shots. The work is counted in
// simulations, each weighted by the stones in play and the shot's kind
// (AimWork); the wall clock only stops a search that runs over (the shot
// then depends on the machine's speed).
#pragma once

#include <chrono>
#include <cstdint>

#include "ai/candidates.h"
#include "ai/position_value.h"
#include "curlsim/simulator.h"
#include "rules/rules.h"

namespace ai {

struct SearchSettings {
  ValueSettings value;                  // how a sample is valued, the rollouts' error, the rules
  PowerPlays power_plays;               // mixed doubles: those left, the thrower's and the other's
  double sigma = rules::kDefaultNoise;  // the error each candidate is sampled with
  long work_budget = 100'000;           // in ShotWork units
  int threads = 1;
  uint64_t seed = 1;   // fixes every sample: the same seed, the same shot
  bool bandit = true;  // halve the field each round; otherwise share evenly
  bool refine = true;  // move the best shot in the space of shots at the end
  std::chrono::steady_clock::time_point safety_stop = std::chrono::steady_clock::time_point::max();
};

struct SearchResult {
  Candidate chosen;
  ShotVelocity velocity{};
  double value = 0.0;  // mean sample value of the chosen shot
  int samples = 0;     // samples of the chosen shot
  long work = 0;       // work done in all, in ShotWork units
  int candidates = 0;  // candidates generated
  bool stopped_by_clock = false;
};

// The shot for the stone about to be thrown in `state`; `lead` is the
// thrower's points less the other side's before this end.
SearchResult SearchShot(const GameState& state, int lead, const SearchSettings& settings);

}  // namespace ai
