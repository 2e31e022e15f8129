// Aiming at a stone: where to put a rest point so that the free path of the
// shot crosses the stone's line along the sheet at a chosen point.
#pragma once

#include <cstdint>

#include "curlsim/simulator.h"

namespace ai {

// How far across the sheet the free path of a shot that rests `beyond`
// metres behind a line lies from its rest point where it crosses that line
// (positive: the path is at larger x). Measured once on the tee line and
// interpolated: paths that end near the house differ by little more than a
// shift along the sheet.
double PathOffset(double beyond, uint8_t curl);

// Measures the paths now (some two thousand simulations), so that the first
// search does not spend its time on them.
void MeasurePaths();

// The rest point of a shot that meets `stone` with its centre `side` metres
// across from the stone's centre (0: head-on; positive: toward larger x)
// and would rest `beyond` metres behind it with nothing in the way; the
// weight grows with `beyond`.
ShotTarget HitTarget(StonePosition stone, double beyond, double side, uint8_t curl);

// How far behind a stone a shot must be aimed for the struck stone, met
// head-on, to leave play behind the back line with room to spare.
double TakeoutBeyond(StonePosition stone);

}  // namespace ai
