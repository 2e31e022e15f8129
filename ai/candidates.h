// The shots worth considering from a position: every kind a curler plays,
// each with both curls, as rest points for CreateShot.
#pragma once

#include <string_view>
#include <vector>

#include "curlsim/simulator.h"
#include "rules/rule_set.h"

namespace ai {

enum class ShotKind {
  kDraw,        // to a point of a grid over the house
  kGuard,       // to a point in front of the house
  kFreeze,      // to rest touching the front of a stone
  kComeAround,  // to rest behind a stone, curling around it
  kTap,         // a head-on hit that moves a stone a little (raise, tap back)
  kHitAndStay,  // a head-on hit at takeout weight: the thrower stops near the spot
  kHitAndRoll,  // a takeout struck off centre: the thrower rolls aside, or on to a second stone
  kHeavyHit,    // a hit at full weight, head-on or off centre: runbacks, doubles, a cluster spread
  kThrowAway,   // short of the far hog line: changes nothing
  kBestNow,     // the greedy baseline's choice, best if the end stopped after it: added by
                // the search on a sheet without error, never by GenerateCandidates
};
inline constexpr int kShotKindCount = static_cast<int>(ShotKind::kBestNow) + 1;

// The kind's name as people say it: "draw", "hit and roll", ...
std::string_view ShotKindName(ShotKind kind);

struct Candidate {
  ShotTarget target{};
  ShotKind kind = ShotKind::kDraw;
};

// The candidates for the stone about to be thrown (state.shot_num) under
// `rules`, which say which stone is the end's last.
std::vector<Candidate> GenerateCandidates(const GameState& state,
                                          rules::RuleSet rules = rules::RuleSet::kStandard);

}  // namespace ai
