// Which stones are in play: the side lines, the back line and the far hog line.
#pragma once

#include "sim/sheet.h"

namespace curlsim {

// Distances (centre) before a stone touches a side line or lies wholly beyond
// the back line; a stone is out of play once one of them falls below zero.
inline double left_line_gap(double x) { return x - sheet::kStoneRadius; }
inline double right_line_gap(double x) { return (sheet::kWidth - sheet::kStoneRadius) - x; }
inline double back_line_gap(double y) { return y - (sheet::kBackLine - sheet::kStoneRadius); }

// A stone that is not out of play on any line: finite, not stored at (0, 0),
// clear of both side lines and not wholly beyond the back line.
bool is_in_play(double x, double y);

// The thrown stone is removed when it rests short of the far hog line
// (its centre less than a radius past the line) without having hit a stone.
bool short_of_far_hog_line(double y);

}  // namespace curlsim
