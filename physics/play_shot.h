// One shot on a GameState record: the stones of the record into a scene, the
// shot loop, and the scene back into the record.
#pragma once

#include <cstdint>

#include "curlsim/simulator.h"
#include "physics/shot_loop.h"

namespace physics {

// Plays `played` exactly (no execution error) from the release point on
// `state`, whose shot_num must lie in 0 to 15 and the velocity be finite, and
// writes the position after the shot. time_limit_ms: -1 or a limit >= 0.
ShotOutcome play_shot(GameState& state, ShotVelocity played, int32_t time_limit_ms,
                      int iteration_cap = kIterationCap);

// The same shot, its loop telling an observer (physics/shot_observer.h).
ShotOutcome play_shot(GameState& state, ShotVelocity played, int32_t time_limit_ms,
                      ShotObserver& observer);

}  // namespace physics
