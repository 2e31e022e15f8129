/*
 * Stands in at link time for the simulator library's CreateShot, Simulation and PerturbShot and
 * for the player's process clock. These are backed by two singletons that tests inspect, script
 * and clear with reset(). CreateShot copies the target into the velocity, and Simulation reads it
 * back as the aimed target before placing or scripting the stone.
 */
#include "tests/support/fake_simulator.h"

#include "player/process_clock.h"

namespace fake {

Simulator& simulator() {
  // Function-local static, built on first call and shared by every caller.
  static Simulator instance;
  return instance;
}

Clock& clock() {
  static Clock instance;
  return instance;
}

void reset() {
  simulator() = Simulator{};
  clock() = Clock{};
}

}  // namespace fake

extern "C" int CreateShot(ShotTarget target, ShotVelocity* velocity) {
  fake::simulator().created.push_back(target);
  *velocity = ShotVelocity{target.x, target.y, target.curl};
  return 1;
}

extern "C" int Simulation(GameState* state, ShotVelocity shot, float error, uint32_t seed,
                          int32_t time_limit_ms) {
  fake::Simulator& sim = fake::simulator();
  // Recorded before the range check, so refused calls appear in the record too.
  sim.simulated.push_back({*state, shot, error, seed, time_limit_ms});
  const ShotTarget aimed{shot.vx, shot.vy, shot.curl};
  const int32_t thrown = state->shot_num;
  // Like the library: a shot_num outside 0 to 15 is refused, state untouched.
  if (thrown < 0 || thrown >= 16) return -1;
  if (sim.outcome) {
    sim.outcome(*state, aimed);
  } else {
    state->stones[thrown] = StonePosition{shot.vx, shot.vy};
  }
  state->shot_num = thrown + 1;
  return 0;
}

extern "C" int PerturbShot(ShotVelocity shot, float, uint32_t, ShotVelocity* played) {
  *played = shot;
  return 1;
}

namespace player {
int32_t ProcessClockMilliseconds() {
  fake::Clock& c = fake::clock();
  ++c.reads;
  const int32_t now = c.now;
  // Each read returns now before advancing it, so with step 5 the reads give 0, 5, 10.
  c.now += c.step;
  return now;
}

}  // namespace player
