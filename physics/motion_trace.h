// The motion of one shot, traced: the shot loop with an observer that writes
// frames (every stone's position at a fixed interval of simulated time) and
// events (contacts, removals, stones coming to rest) into the caller's
// buffers. The motion between the loop's moments comes from the same closed
// form that the loop uses, so tracing changes nothing in the shot.
#pragma once

#include <cstdint>

#include "curlsim/simulator.h"
#include "physics/shot_loop.h"

namespace physics {

// The caller's buffers; a null buffer must have capacity 0.
struct MotionBuffers {
  double interval;  // seconds between frames, > 0
  MotionFrame* frames;
  int32_t frame_capacity;
  MotionEvent* events;
  int32_t event_capacity;
};

struct TracedShot {
  ShotOutcome outcome;
  int32_t frame_count = 0;  // frames of the whole shot (written: up to the capacity)
  int32_t event_count = 0;  // events of the whole shot (likewise)
  bool fits = true;         // both counts within the capacities
};

// Plays `played` exactly as play_shot does, writing the same state, and
// traces its motion into `buffers`.
TracedShot trace_shot(GameState& state, ShotVelocity played, int32_t time_limit_ms,
                      const MotionBuffers& buffers);

}  // namespace physics
