// A stand-in libcurlsim.so for black-box tests of the player, put in place of
// the real one through LD_LIBRARY_PATH. CreateShot echoes the target as the
// velocity unless FAKE_CURLSIM_VX / FAKE_CURLSIM_VY give one; Simulation
// leaves the stone on the target and, when FAKE_CURLSIM_LOG names a file,
// appends the state it was given as one line of numbers.
#include <cstdio>
#include <cstdlib>

#include "curlsim/simulator.h"

extern "C" __attribute__((visibility("default"))) int CreateShot(ShotTarget target,
                                                                 ShotVelocity* velocity) {
  velocity->vx = target.x;
  velocity->vy = target.y;
  velocity->curl = target.curl;
  if (const char* vx = std::getenv("FAKE_CURLSIM_VX")) velocity->vx = std::strtof(vx, nullptr);
  if (const char* vy = std::getenv("FAKE_CURLSIM_VY")) velocity->vy = std::strtof(vy, nullptr);
  return 1;
}

extern "C" __attribute__((visibility("default"))) int Simulation(GameState* state,
                                                                 ShotVelocity shot, float, uint32_t,
                                                                 int32_t) {
  if (const char* path = std::getenv("FAKE_CURLSIM_LOG")) {
    if (FILE* log = std::fopen(path, "a")) {
      std::fprintf(log, "%d %d %d %d", state->shot_num, state->current_end, state->last_end,
                   state->turn_flag);
      for (int32_t score : state->end_scores) std::fprintf(log, " %d", score);
      for (const StonePosition& s : state->stones) std::fprintf(log, " %.9g %.9g", s.x, s.y);
      std::fprintf(log, "\n");
      std::fclose(log);
    }
  }
  if (state->shot_num >= 0 && state->shot_num < 16)
    state->stones[state->shot_num] = StonePosition{shot.vx, shot.vy};
  state->shot_num += 1;
  return 0;
}
