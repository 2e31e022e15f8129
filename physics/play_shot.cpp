/*
 * Copies the stones below the thrown index that are in play into a scene, releases the thrown
 * stone from the release point, runs the shot loop, then writes the thrown stone and every earlier
 * one back; the two play_shot overloads differ only in how they call the loop.
 */
#include "physics/play_shot.h"

#include <cassert>
#include <cmath>

#include "physics/out_of_play.h"
#include "rules/sheet.h"

namespace physics {
namespace {

// A stone that cannot be stored as a finite float pair leaves play.
StonePosition stored_position(const Scene& scene, int i) {
  // A stone out of play, or one whose coordinates overflow a float, is stored as (0, 0).
  if (!scene.is_in_play(i)) return {0.0f, 0.0f};
  const float x = static_cast<float>(scene.stones[i].now.x);
  const float y = static_cast<float>(scene.stones[i].now.y);
  if (!std::isfinite(x) || !std::isfinite(y)) return {0.0f, 0.0f};
  return {x, y};
}

// The record into a scene, the loop (`run` plays it), the scene back.
template <typename RunShot>
ShotOutcome play_shot_with(GameState& state, ShotVelocity played, int32_t time_limit_ms,
                           RunShot run) {
  assert(state.shot_num >= 0 && state.shot_num < kStoneCount);
  assert(std::isfinite(played.vx) && std::isfinite(played.vy) && time_limit_ms >= -1);
  Scene scene;
  const int thrown = state.shot_num;
  for (int i = 0; i < thrown; ++i) {
    const StonePosition s = state.stones[i];
    if (is_in_play(s)) scene.place_at_rest(i, s.x, s.y);
  }
  scene.release(thrown, rules::sheet::kReleaseX, rules::sheet::kReleaseY, played.vx, played.vy,
                spin_of_curl(played.curl));
  // A negative limit goes on as -1 s, which the loop reads as no limit; 2500 ms becomes 2.5 s.
  const double limit = time_limit_ms < 0 ? -1.0 : time_limit_ms / 1000.0;
  const ShotOutcome outcome = run(scene, limit);

  for (int i = 0; i <= thrown; ++i) state.stones[i] = stored_position(scene, i);
  // Stones above the thrown index keep whatever the record held.
  state.shot_num = thrown + 1;
  return outcome;
}

}  // namespace

ShotOutcome play_shot(GameState& state, ShotVelocity played, int32_t time_limit_ms,
                      int iteration_cap) {
  return play_shot_with(state, played, time_limit_ms, [&](Scene& scene, double limit) {
    return run_shot(scene, limit, iteration_cap);
  });
}

ShotOutcome play_shot(GameState& state, ShotVelocity played, int32_t time_limit_ms,
                      ShotObserver& observer) {
  return play_shot_with(state, played, time_limit_ms, [&](Scene& scene, double limit) {
    // This overload always uses kIterationCap.
    return run_shot(scene, limit, kIterationCap, observer);
  });
}

}  // namespace physics
