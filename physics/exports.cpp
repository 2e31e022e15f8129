// The library's C surface: argument checks and the mapping between the
// record and the engine's scene.
#include <cmath>
#include <cstring>

#include "physics/engine.h"
#include "physics/motion.h"
#include "physics/random_error.h"
#include "physics/rules.h"
#include "sim/sheet.h"
#include "sim/simulator.h"

namespace {

using namespace curlsim;

bool finite_velocity(const ShotVelocity& v) { return std::isfinite(v.vx) && std::isfinite(v.vy); }

bool valid_error(float error) { return std::isfinite(error) && error >= 0.0f; }

// A stone that cannot be stored as a finite float pair leaves play.
StonePosition stored_position(const Body& body) {
  if (!body.in_play) return {0.0f, 0.0f};
  const float x = static_cast<float>(body.contact.x);
  const float y = static_cast<float>(body.contact.y);
  if (!std::isfinite(x) || !std::isfinite(y)) return {0.0f, 0.0f};
  return {x, y};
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
  ShotVelocity result = shot;
  if (!perturb_velocity(shot.vx, shot.vy, spin_of_curl(shot.curl), error, generator, result.vx,
                        result.vy))
    return 0;
  *played = result;
  return 1;
}

__attribute__((visibility("default"))) int Simulation(GameState* state, ShotVelocity shot,
                                                      float error, uint32_t seed,
                                                      int32_t time_limit_ms) {
  if (state == nullptr || state->shot_num < 0 || state->shot_num > 15) return -1;
  if (!finite_velocity(shot) || !valid_error(error) || time_limit_ms < -1) return -1;
  ShotVelocity played = shot;
  if (PerturbShot(shot, error, seed, &played) == 0) return -1;

  Scene scene;
  const int thrown = state->shot_num;
  for (int i = 0; i < thrown; ++i) {
    const StonePosition& s = state->stones[i];
    if (is_in_play(s.x, s.y)) place_at_rest(scene.bodies[i], s.x, s.y);
  }
  scene.thrown = thrown;
  set_moving(scene.bodies[thrown], sheet::kReleaseX, sheet::kReleaseY, played.vx, played.vy,
             spin_of_curl(played.curl), 0.0);
  const double limit = time_limit_ms < 0 ? -1.0 : time_limit_ms / 1000.0;
  const ShotOutcome outcome = run_shot(scene, limit);

  for (int i = 0; i <= thrown; ++i) state->stones[i] = stored_position(scene.bodies[i]);
  state->shot_num = thrown + 1;
  return outcome.collisions;
}

}  // extern "C"
