// Which stones are in play: the side lines, the back line and the far hog
// line. The lines themselves live in rules/sheet.h.
#pragma once

#include "curlsim/simulator.h"
#include "physics/motion_law.h"
#include "rules/sheet.h"

namespace physics {

// Distances (of the centre) before a stone touches a side line or lies wholly
// beyond the back line; a stone is out of play once one of them is below 0.
inline double left_line_gap(double x) { return x - rules::sheet::kStoneRadius; }
inline double right_line_gap(double x) {
  return (rules::sheet::kWidth - rules::sheet::kStoneRadius) - x;
}
inline double back_line_gap(double y) {
  return y - (rules::sheet::kBackLine - rules::sheet::kStoneRadius);
}

// A stone of the record that the shot plays with: finite, not stored as out
// of play, clear of both side lines and not wholly beyond the back line.
bool is_in_play(StonePosition s);

// A moving stone that has reached a line, or left the range of the record,
// leaves play at once.
bool leaves_play(const Kinematics& k);

// Where a moving stone ends when nothing can touch it any more. A stone
// whose remaining path cannot reach a line rests at its rest point. A stone
// without spin runs straight to its rest point, along which every line's gap
// changes linearly, so the rest point decides. Anything else (a spinning
// stone that may reach a line, a rest point within the contact tolerance of
// a line or beyond the range of the record) is left to the shot loop's own
// steps: kUndecided.
enum class Fate { kRests, kLeavesPlay, kUndecided };
Fate fate_when_untouched(const Motion& motion, bool clear_of_lines);

// The thrown stone is removed when it rests short of the far hog line
// (its centre less than a radius past the line) without having hit a stone.
bool short_of_far_hog_line(double y);

}  // namespace physics
