// The shots of a game record as positions to analyse: for each delivered
// shot, the position before it as the thrower saw it (stones, end, the
// game's last end, the hammer), the thrower's lead before the end, the power
// plays left in mixed doubles, the shot it sent and the stones after it.
#pragma once

#include <string>
#include <vector>

#include "ai/position_value.h"
#include "curlsim/simulator.h"
#include "record/match_record.h"
#include "rules/rule_set.h"

namespace analysis {

struct ShotToAnalyse {
  int end = 0;
  int shot = 0;        // the stone's index in the end
  std::string team;    // "A" or "B"
  GameState before{};  // shot_num the stone thrown; turn_flag 1 when the thrower has the hammer
  int lead = 0;        // the thrower's points less the other's, before this end
  ai::PowerPlays power_plays;  // mixed doubles: left after this end's placement
  ShotVelocity sent{};         // the velocity the player sent
  GameState after{};           // the stones as they came to rest (shot_num one more)
};

struct RecordedGame {
  rules::RuleSet rules = rules::RuleSet::kStandard;
  double noise = 0.0;                // the referee's execution error
  std::vector<std::string> players;  // A's, then B's, as the record names them
  std::string record_digest;         // report::RecordDigest of the record
  std::vector<ShotToAnalyse> shots;
};

// The shots of `record`, in its order.
RecordedGame ShotsOf(const record::MatchRecord& record);

}  // namespace analysis
