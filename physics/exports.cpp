// The library's C surface: the argument checks, the seed rule, and the
// result codes of Simulation, SimulationMotion and SimulationBatch.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>

#include "curlsim/simulator.h"
#include "physics/motion_law.h"
#include "physics/motion_trace.h"
#include "physics/play_shot.h"
#include "physics/random_error.h"
#include "rules/sheet.h"

namespace {

using namespace physics;

bool finite_velocity(const ShotVelocity& v) { return std::isfinite(v.vx) && std::isfinite(v.vy); }

bool valid_error(float error) { return std::isfinite(error) && error >= 0.0f; }

// The stones of one position in a batch's arrays, as many as a GameState holds.
constexpr ptrdiff_t kStonesOfPosition = std::extent_v<decltype(GameState::stones)>;

// The arguments Simulation refuses with -1.
bool refused(const GameState& state, ShotVelocity shot, float error, int32_t time_limit_ms) {
  return state.shot_num < 0 || state.shot_num > 15 || !finite_velocity(shot) ||
         !valid_error(error) || time_limit_ms < -1;
}

// The result code of a shot played to its end.
int result_of(const ShotOutcome& outcome) {
  return outcome.end == ShotEnd::kWorkCap ? -2 : outcome.collisions;
}

// One shot of a batch on `state`: what Simulation plays and returns for
// these arguments, its error drawn from a generator of this call's own.
int play_batch_shot(GameState& state, ShotVelocity shot, float error, uint32_t seed,
                    int32_t time_limit_ms) {
  // 1. Refuse what Simulation refuses, and an error that would have to be
  //    drawn from the library's shared generator (seed 0).
  if (refused(state, shot, error, time_limit_ms)) return -1;
  if (error > 0.0f && seed == 0) return -1;
  // 2. The velocity played: error 0 draws nothing, as in PerturbShot.
  ShotVelocity played = shot;
  if (error > 0.0f) {
    RandomGenerator generator = seeded_generator(seed);
    if (!perturb_shot(shot, error, generator, played)) return -1;
  }
  // 3. The shot itself.
  return result_of(play_shot(state, played, time_limit_ms));
}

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
  velocity_to_rest_at(rules::sheet::kReleaseX, rules::sheet::kReleaseY, target.x, target.y,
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
  if (state == nullptr || refused(*state, shot, error, time_limit_ms)) return -1;
  ShotVelocity played = shot;
  if (PerturbShot(shot, error, seed, &played) == 0) return -1;
  return result_of(play_shot(*state, played, time_limit_ms));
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
  if (state == nullptr || refused(*state, shot, error, time_limit_ms)) return -1;
  ShotVelocity played = shot;
  if (PerturbShot(shot, error, seed, &played) == 0) return -1;
  const MotionBuffers buffers{interval, frames, frame_capacity, events, event_capacity};
  const TracedShot traced = trace_shot(*state, played, time_limit_ms, buffers);
  *frame_count = traced.frame_count;
  *event_count = traced.event_count;
  if (!traced.fits) return -3;
  return result_of(traced.outcome);
}

__attribute__((visibility("default"))) int SimulationBatch(
    int32_t count, const int32_t* shot_nums, const StonePosition* positions,
    const ShotVelocity* shots, const float* errors, const uint32_t* seeds, int32_t time_limit_ms,
    StonePosition* positions_out, int32_t* results) {
  // 1. The batch's own arguments.
  if (count < 0 || time_limit_ms < -1) return -1;
  if (count > 0 && (shot_nums == nullptr || positions == nullptr || shots == nullptr ||
                    positions_out == nullptr || results == nullptr))
    return -1;
  // 2. Each shot on a record of its own, then its stones out (positions_out
  //    may be positions itself: a shot reads all its stones before writing).
  for (int32_t i = 0; i < count; ++i) {
    GameState state{};
    state.shot_num = shot_nums[i];
    const StonePosition* in = positions + i * kStonesOfPosition;
    std::copy(in, in + kStonesOfPosition, state.stones);
    const float error = errors == nullptr ? 0.0f : errors[i];
    const uint32_t seed = seeds == nullptr ? 0 : seeds[i];
    results[i] = play_batch_shot(state, shots[i], error, seed, time_limit_ms);
    std::copy(state.stones, state.stones + kStonesOfPosition,
              positions_out + i * kStonesOfPosition);
  }
  return 0;
}

}  // extern "C"
