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

// Stones that touch their neighbours, for positions that play never makes.
// `count` stones around the tee, each touching the two beside it.
std::vector<StonePosition> touching_ring(int count);
// Fifteen stones of a 4 x 4 square, each touching those beside, above and below.
std::vector<StonePosition> touching_square();
// Fifteen stones packed in offset rows, each touching up to six others.
std::vector<StonePosition> touching_hexagon();
// `count` stones in a line from (x, y) at `degrees` to the x axis.
std::vector<StonePosition> touching_line(int count, double x, double y, double degrees);

// The costliest shots found on such layouts (a sweep of draws and hits): a
// draw curling along the side of the square, and a draw that jams the ring
// of 15 until the collision cap stops it.
Scene draw_along_touching_square();
Scene draw_jamming_touching_ring();

std::vector<Scene> benchmark_scenes();

}  // namespace scenes
