// The rules of the standard game, as pure functions over positions and
// scores: which team throws, scoring an end, the hammer, the free guard zone,
// extra ends and the clocks. Mixed doubles shares the teams, the stones'
// parity, scoring and extra ends (mixed_doubles.h has the rest); rule_set.h
// gives each fact by the game's rule set.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "curlsim/simulator.h"

namespace rules {

enum class Team { kA = 0, kB = 1 };

inline Team Other(Team t) { return t == Team::kA ? Team::kB : Team::kA; }
inline char TeamLetter(Team t) { return t == Team::kA ? 'A' : 'B'; }

inline constexpr int kStonesPerEnd = 16;
inline constexpr int kLastStone = kStonesPerEnd - 1;  // the hammer's
// The execution error of a game unless it says otherwise: the deviation of
// a shot's rest point on each axis, in metres.
inline constexpr double kDefaultNoise = 0.145;
inline constexpr int kStandardEnds = 10;  // a game's ends unless it says otherwise
inline constexpr int kMaxEnds = 10;       // the record has room for ten ends
inline constexpr int64_t kClockPerEndMs = 228'000;
inline constexpr int64_t kExtraEndClockMs = 270'000;

// The team that throws stone `shot` of an end whose hammer (last stone) is
// held by `hammer`: the other team throws the even stones.
Team ThrowerOf(int shot, Team hammer);

// In play, on or in front of the tee line, and not in the house.
bool InFreeGuardZone(StonePosition s);

// The result of an end: who scored and how many (0 with no scorer: blank).
struct EndScore {
  std::optional<Team> scorer;
  int points = 0;
};

// Stones are compared by squared distance from the tee. The team with the
// stone nearest the tee scores one point per stone in the house nearer than
// the other team's nearest stone; equally near nearest stones score nothing.
EndScore ScoreEnd(const GameState& state, Team hammer);

// After a scored end the team that did not score has the hammer; after a
// blank end it stays.
Team HammerAfter(Team hammer, const EndScore& score);

// Whether a shot voids under the free guard zone rule: while the first five
// stones of an end are thrown (shot_num 0 to 4 before the shot), it removed
// from play an opponent stone that lay in the zone before the shot.
bool BreaksFreeGuardZone(const GameState& before, const GameState& after);

// The position of a void shot: everything as before, the thrown stone out.
GameState VoidedShot(const GameState& before, const GameState& after);

// Another end is played while the totals are tied and the record has room.
bool NeedsExtraEnd(int total_a, int total_b, int ends_played);

// Each team's thinking time for the game: 228 s per end unless given.
int64_t InitialClockMs(std::optional<double> time_seconds, int ends);

}  // namespace rules
