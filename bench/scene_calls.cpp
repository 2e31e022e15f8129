// Plays one benchmark scene a given number of times, for instruction counts
// that do not move from run to run:
//   valgrind --tool=callgrind build/bin/scene_calls SCENE 1000
// minus the same with 0 calls, divided by 1000, is the cost of one call.
// SCENE: 0 empty house, 1 past 8 stones, 2 takeout among 8, 3 cluster hit,
// 4-7 takeout with 1, 4, 8, 15 stones, 8-15 draw into 2, 3, 4, 5, 8, 9, 13,
// 15 stacked stones.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "curlsim/simulator.h"
#include "tests/support/scenes.h"

int main(int argc, char** argv) {
  std::vector<scenes::Scene> all = scenes::benchmark_scenes();
  for (int n : {1, 4, 8, 15}) all.push_back(scenes::takeout_with_stones(n));
  for (int n : {2, 3, 4, 5, 8, 9, 13, 15}) all.push_back(scenes::draw_into_stack(n));
  const int which = argc > 1 ? std::atoi(argv[1]) : 0;
  const int calls = argc > 2 ? std::atoi(argv[2]) : 1000;
  if (which < 0 || which >= static_cast<int>(all.size())) return 2;
  const scenes::Scene& scene = all[static_cast<size_t>(which)];
  long collisions = 0;
  for (int n = 0; n < calls; ++n) {
    GameState state = scene.state;
    collisions += Simulation(&state, scene.shot, 0.0f, 0, -1);
  }
  std::printf("%s: %d calls, %ld collisions\n", scene.name.c_str(), calls, collisions);
  return 0;
}
