// The library's C surface: the argument checks, the seed rule, and the
// result codes of Simulation and SimulationMotion.
#include <cmath>

#include "curlsim/simulator.h"
#include "physics/motion_law.h"
#include "physics/motion_trace.h"
#include "physics/play_shot.h"
#include "physics/random_error.h"
#include "rules/sheet.h"

namespace {

using namespace curlsim;

bool finite_velocity(const ShotVelocity& v) { return std::isfinite(v.vx) && std::isfinite(v.vy); }

bool valid_error(float error) { return std::isfinite(error) && error >= 0.0f; }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int CreateShot(ShotTarget target, ShotVelocity* velocity) {
  if (velocity == nullptr) return 0;
  velocity->curl = target.curl;
  if (!std::isfinite(target.x) || !std::isfinite(target.y)) {
    velocity->vx = velocity->vy = 0.0f;
    return 0;
  }
  double vx = 0.0;
  double vy = 0.0;
  velocity_to_rest_at(sheet::kReleaseX, sheet::kReleaseY, target.x, target.y,
                      spin_of_curl(target.curl), vx, vy);
  velocity->vx = static_cast<float>(vx);
  velocity->vy = static_cast<float>(vy);
  return 1;
}

__attribute__((visibility("default"))) int PerturbShot(ShotVelocity shot, float error,
                                                       uint32_t seed, ShotVelocity* played) {
  if (played == nullptr) return 0;
  *played = shot;
  if (!finite_velocity(shot) || !valid_error(error)) return 0;
  RandomGenerator& generator = generator_for_seed(seed);
  if (error == 0.0f) return 1;  // no error draws no numbers
  return perturb_shot(shot, error, generator, *played) ? 1 : 0;
}

__attribute__((visibility("default"))) int Simulation(GameState* state, ShotVelocity shot,
                                                      float error, uint32_t seed,
                                                      int32_t time_limit_ms) {
  if (state == nullptr || state->shot_num < 0 || state->shot_num > 15) return -1;
  if (!finite_velocity(shot) || !valid_error(error) || time_limit_ms < -1) return -1;
  ShotVelocity played = shot;
  if (PerturbShot(shot, error, seed, &played) == 0) return -1;
  const ShotOutcome outcome = play_shot(*state, played, time_limit_ms);
  return outcome.end == ShotEnd::kWorkCap ? -2 : outcome.collisions;
}

__attribute__((visibility("default"))) int SimulationMotion(
    GameState* state, ShotVelocity shot, float error, uint32_t seed, int32_t time_limit_ms,
    float interval, MotionFrame* frames, int32_t frame_capacity, int32_t* frame_count,
    MotionEvent* events, int32_t event_capacity, int32_t* event_count) {
  if (frame_count) *frame_count = 0;
  if (event_count) *event_count = 0;
  if (frame_count == nullptr || event_count == nullptr) return -1;
  if (!std::isfinite(interval) || !(interval > 0.0f)) return -1;
  if (frame_capacity < 0 || event_capacity < 0) return -1;
  if ((frames == nullptr && frame_capacity > 0) || (events == nullptr && event_capacity > 0))
    return -1;
  if (state == nullptr || state->shot_num < 0 || state->shot_num > 15) return -1;
  if (!finite_velocity(shot) || !valid_error(error) || time_limit_ms < -1) return -1;
  ShotVelocity played = shot;
  if (PerturbShot(shot, error, seed, &played) == 0) return -1;
  const MotionBuffers buffers{interval, frames, frame_capacity, events, event_capacity};
  const TracedShot traced = trace_shot(*state, played, time_limit_ms, buffers);
  *frame_count = traced.frame_count;
  *event_count = traced.event_count;
  if (!traced.fits) return -3;
  return traced.outcome.end == ShotEnd::kWorkCap ? -2 : traced.outcome.collisions;
}

}  // extern "C"
