// The rules that only mixed doubles has: two positioned stones an end, the
// team that decides where they go, the power play, the modified free guard
// zone and the clocks. Stones 0 and 1 of an end are the positioned stones
// (0: the team that delivers first; 1: the other), the delivered stones are
// 2 to 11, and stones 12 to 15 stay out of play; so a team's stones keep the
// parity of the standard game, and its scoring (ScoreEnd) applies unchanged.
#pragma once

#include <cstdint>

#include "curlsim/simulator.h"
#include "rules/rules.h"
#include "rules/sheet.h"

namespace rules::mixed_doubles {

inline constexpr int kEnds = 8;
inline constexpr int kGuardStone = 0;  // the positioned stone of the team that delivers first
inline constexpr int kHouseStone = 1;  // the positioned stone of the team with the hammer
inline constexpr int kFirstDeliveredStone = 2;
inline constexpr int kLastDeliveredStone = 11;
inline constexpr int kPowerPlaysPerGame = 1;  // for each team, never in an extra end
// Stones 2, 3 and 4 may move no stone out of play.
inline constexpr int kLastFreeGuardZoneStone = 4;

// 22 minutes a team for eight ends: 165 s an end, whatever the number of
// ends. Each extra end sets both clocks to 3 min 30 s.
inline constexpr int64_t kClockPerEndMs = 165'000;
inline constexpr int64_t kExtraEndClockMs = 210'000;

// The house position: on the centre line, the stone's back edge on the back
// edge of the four-foot ring.
inline constexpr double kHouseY = sheet::kTeeY - sheet::kRingRadii[2] + sheet::kStoneRadius;
// The guard position: on the centre line, midway between the far hog line
// and the front of the house.
inline constexpr double kGuardY = (sheet::kFarHogLine + sheet::kTeeY + sheet::kRingRadii[0]) / 2;
// A power play's house stone: its back edge on the tee line, its centre on
// the eight-foot ring's edge to one side; its guard straight in front of it.
inline constexpr double kPowerPlayHouseY = sheet::kTeeY + sheet::kStoneRadius;
inline constexpr double kPowerPlayOffset = sheet::kRingRadii[1];

// Where the deciding team puts its own stone; the other team's stone takes
// the other position. A power play takes the house to one side.
enum class Choice { kHouse, kGuard, kPowerPlay };

struct Placement {
  Choice choice = Choice::kHouse;
  int side = 0;  // a power play's: -1 toward x = 0, +1 toward x = kWidth; else 0

  bool operator==(const Placement&) const = default;
};

// The team that decides the placement of the first end.
inline constexpr Team kFirstDecider = Team::kB;

// After an end with points the team that did not score decides; after a
// blank end, the team that delivered first in it.
Team DeciderAfter(Team hammer, const EndScore& score);

// The team whose stone is in the house delivers second: it holds the hammer.
Team HammerOf(Team decider, Choice choice);

// Whether the deciding team may take a power play: it has one left and the
// end is not an extra end.
bool PowerPlayAllowed(int power_plays_left, int end, int ends);

// The power plays a team can still use in this end: those it has left, none
// in an extra end.
int UsablePowerPlays(int power_plays_left, int end, int ends);

// The end's opening position: the two positioned stones, nothing else, and
// stone 2 next.
GameState OpeningPosition(const Placement& placement);

// Whether a shot voids under the modified free guard zone: one of the first
// three delivered stones (stones 2, 3 and 4) moved any other stone, either
// team's and wherever it lay, out of play. The delivered stone leaving play
// by itself is no breach.
bool BreaksFreeGuardZone(const GameState& before, const GameState& after);

}  // namespace rules::mixed_doubles
