// Shared scenes for the simulator's tests and benchmarks: positions before a
// shot and the velocity thrown into them.
#pragma once

#include <string>
#include <vector>

#include "curlsim/simulator.h"

namespace scenes {

struct Scene {
  std::string name;
  GameState state;
  ShotVelocity shot;
};

// A state with `shot_num` set and the given stones (index order) in play.
GameState with_stones(const std::vector<StonePosition>& stones);

ShotVelocity aim(float x, float y, int curl);

Scene draw_into_empty_house();
Scene draw_past_eight_stones();  // a draw that touches none of eight stones
Scene takeout_among_eight();     // removes the stone on the tee
Scene hit_into_cluster();        // sets about six stones moving
// A takeout of the stone on the tee with `stones_in_play` stones in play
// (1 to 15), the others placed clear of the thrown stone's path.
Scene takeout_with_stones(int stones_in_play);

// A draw to the tee into `count` stones that all lie on the tee, one on top
// of the other: input that no shot of play can produce.
Scene draw_into_stack(int count);

// A draw that comes to rest pressing on the end of a row of `count` stones
// (1 to 12) that touch along the tee line: it curls along the last one,
// touching it at every step, and each touch reaches the whole row.
Scene draw_pressing_on_row(int count);

std::vector<Scene> benchmark_scenes();

}  // namespace scenes
