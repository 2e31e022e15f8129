// The sheet, in metres, and the facts about positions that every part of the
// system shares: where the lines and the house are, and how a stored
// position marks a stone that is out of play.
//
// x runs across the sheet, y along it; stones are released at kRelease and
// travel toward smaller y, so "in front of the tee" means a larger y.
#pragma once

#include "curlsim/simulator.h"

namespace rules::sheet {

inline constexpr double kStoneRadius = 0.145;
inline constexpr double kWidth = 4.75;  // side lines at x = 0 and x = kWidth
inline constexpr double kTeeX = 2.375;  // the centre of the house
inline constexpr double kTeeY = 4.88;
inline constexpr double kFarHogLine = 11.281;  // inner edge, 6.401 in front of the tee
inline constexpr double kBackLine = 3.051;     // outer edge, 1.829 behind the tee
inline constexpr double kReleaseX = 2.375;     // every shot starts here, on the near hog line
inline constexpr double kReleaseY = 33.226;

// Radii of the painted rings, outermost first.
inline constexpr double kRingRadii[4] = {1.829, 1.219, 0.610, 0.152};

// A stone counts as in the house (for scoring and evaluation) while its
// squared distance from the tee is below this limit: 1.975 squared, the
// outer ring plus a stone's radius, in the single precision of positions.
inline constexpr float kInHouseLimit = static_cast<float>(1.975 * 1.975);
static_assert(kInHouseLimit == 3.900625f);

// The tee in the single precision of stored positions.
inline constexpr StonePosition kTee = {static_cast<float>(kTeeX), static_cast<float>(kTeeY)};

// A stone out of play, or not yet thrown, is stored at (0, 0).
inline bool IsOutOfPlay(StonePosition s) { return s.x == 0.0f && s.y == 0.0f; }

// Squared distance from the tee, in single precision.
inline float SquaredTeeDistance(StonePosition s) {
  const float dy = kTee.y - s.y;
  const float dx = kTee.x - s.x;
  return dy * dy + dx * dx;
}

inline bool InHouse(StonePosition s) {
  return !IsOutOfPlay(s) && SquaredTeeDistance(s) < kInHouseLimit;
}

}  // namespace rules::sheet
