// Playing a shot as the referee would: the execution error moves the rest
// point the shot would reach with nothing in the way by a Gaussian of the
// given deviation in each axis, the library plays the result exactly (error
// 0, so it draws nothing from its own generator and threads share no state),
// and a shot that breaks the free guard zone is void.
#pragma once

#include "ai/random.h"
#include "curlsim/simulator.h"
#include "rules/rule_set.h"

namespace ai {

// The velocity that rests at `aim` moved by the execution error. The
// referee moves the rest point of the velocity sent; the velocity sent is
// CreateShot(aim), whose rest point is `aim`, so this is the same
// distribution.
ShotVelocity NoisyVelocity(ShotTarget aim, double sigma, Random& random);

// Plays `shot` on `state` (its shot_num the stone thrown) with no further
// error and applies the free guard zone rule of `rules`. Returns false when
// the library refuses the shot (the state is then unchanged).
bool PlayExactly(GameState& state, ShotVelocity shot,
                 rules::RuleSet rules = rules::RuleSet::kStandard);

// NoisyVelocity, then PlayExactly.
bool PlayWithError(GameState& state, ShotTarget aim, double sigma, Random& random,
                   rules::RuleSet rules = rules::RuleSet::kStandard);

// The work of one simulation on `state`, in units that follow its time: a
// simulation costs about one unit more for each stone in play, which it
// moves or checks for contacts. Counted, not timed, so that a budget of work
// gives the same search on every machine.
long ShotWork(const GameState& state);

// A hit: a shot whose rest point lies wholly behind the back line, so that
// only what it strikes stays in play.
bool IsHit(ShotTarget aim);

// The work of a simulation of a shot aimed at `aim`: a hit moves stones at
// speed, and costs about four times a
// draw for each stone in play (6.9 against 1.9 microseconds a simulation on
// the last-stone benchmark's positions).
inline constexpr long kHitWorkFactor = 4;
long AimWork(const GameState& state, ShotTarget aim);

// Points of the end as it stands, from the side of the stones whose index
// has parity `side` (0: even stones, 1: odd): positive when that side would
// score, negative when the other would.
int PointsFor(const GameState& state, int side);

}  // namespace ai
