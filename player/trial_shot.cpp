#include "player/shot_search.h"

namespace player {

GameState SimulateShot(GameState state, float x, float y, uint8_t curl) {
  // `state` is already this call's own copy.
  ShotVelocity velocity{};
  CreateShot(ShotTarget{x, y, curl}, &velocity);
  Simulation(&state, velocity, kTrialShotError, 0, -1);
  return state;
}

}  // namespace player
