// Prints what the compiler makes of the records in include/curlsim/simulator.h, the
// constants in rules/sheet.h, and the rule sets' facts from rules/, one fact a line, for
// the Python kit's tests to compare with its own.
#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "curlsim/simulator.h"
#include "protocol/messages.h"
#include "rules/mixed_doubles.h"
#include "rules/rule_set.h"
#include "rules/rules.h"
#include "rules/sheet.h"

// "record NAME size alignment" and "field NAME.FIELD offset size".
#define SIZE(type) std::printf("record %s %zu %zu\n", #type, sizeof(type), alignof(type))
#define FIELD(type, field) \
  std::printf("field %s.%s %zu %zu\n", #type, #field, offsetof(type, field), sizeof(type::field))
#define CONSTANT(name, value) std::printf("constant %s %.17g\n", name, static_cast<double>(value))
#define RULE(name, value) std::printf("rule %s %.17g\n", name, static_cast<double>(value))

int main() {
  SIZE(StonePosition);
  FIELD(StonePosition, x);
  FIELD(StonePosition, y);

  SIZE(GameState);
  FIELD(GameState, shot_num);
  FIELD(GameState, current_end);
  FIELD(GameState, last_end);
  FIELD(GameState, end_scores);
  FIELD(GameState, turn_flag);
  FIELD(GameState, padding);
  FIELD(GameState, stones);

  SIZE(ShotTarget);
  FIELD(ShotTarget, x);
  FIELD(ShotTarget, y);
  FIELD(ShotTarget, curl);

  SIZE(ShotVelocity);
  FIELD(ShotVelocity, vx);
  FIELD(ShotVelocity, vy);
  FIELD(ShotVelocity, curl);

  SIZE(MotionFrame);
  FIELD(MotionFrame, time);
  FIELD(MotionFrame, stones);

  SIZE(MotionEvent);
  FIELD(MotionEvent, time);
  FIELD(MotionEvent, kind);
  FIELD(MotionEvent, stone);
  FIELD(MotionEvent, other);
  FIELD(MotionEvent, x);
  FIELD(MotionEvent, y);

  CONSTANT("MOTION_COLLISION", MOTION_COLLISION);
  CONSTANT("MOTION_REMOVAL", MOTION_REMOVAL);
  CONSTANT("MOTION_REST", MOTION_REST);
  CONSTANT("STONE_RADIUS", rules::sheet::kStoneRadius);
  CONSTANT("SHEET_WIDTH", rules::sheet::kWidth);
  CONSTANT("TEE_X", rules::sheet::kTeeX);
  CONSTANT("TEE_Y", rules::sheet::kTeeY);
  CONSTANT("HOUSE_RADIUS", rules::sheet::kRingRadii[0]);
  CONSTANT("EIGHT_FOOT_RADIUS", rules::sheet::kRingRadii[1]);
  CONSTANT("FOUR_FOOT_RADIUS", rules::sheet::kRingRadii[2]);
  CONSTANT("IN_HOUSE_LIMIT", rules::sheet::kInHouseLimit);
  CONSTANT("FAR_HOG_LINE_Y", rules::sheet::kFarHogLine);
  CONSTANT("BACK_LINE_Y", rules::sheet::kBackLine);
  CONSTANT("RELEASE_X", rules::sheet::kReleaseX);
  CONSTANT("RELEASE_Y", rules::sheet::kReleaseY);
  CONSTANT("STONES_PER_END", std::extent_v<decltype(GameState::stones)>);

  // "rule NAME value": the game's limits and mixed doubles' constants.
  RULE("MAX_ENDS", rules::kMaxEnds);
  namespace md = rules::mixed_doubles;
  RULE("HOUSE_POSITION_Y", md::kHouseY);
  RULE("GUARD_POSITION_Y", md::kGuardY);
  RULE("POWER_PLAY_HOUSE_Y", md::kPowerPlayHouseY);
  RULE("POWER_PLAY_OFFSET", md::kPowerPlayOffset);
  RULE("POWER_PLAYS_PER_GAME", md::kPowerPlaysPerGame);
  RULE("LAST_FREE_GUARD_ZONE_STONE", md::kLastFreeGuardZoneStone);
  RULE("GUARD_STONE", md::kGuardStone);
  RULE("HOUSE_STONE", md::kHouseStone);

  // "delivered RULES first last": each rule set by its name.
  for (const auto& [name, rules] : rules::RuleSetsByName())
    std::printf("delivered %s %d %d\n", name.c_str(), rules::FirstDeliveredStone(rules),
                rules::LastDeliveredStone(rules));

  // "opening PLACEMENT ... POSITION ...": each placement, as a player's reply
  // names it, and the position its end opens with, as the referee sends it.
  const md::Placement placements[] = {{md::Choice::kHouse, 0},
                                      {md::Choice::kGuard, 0},
                                      {md::Choice::kPowerPlay, -1},
                                      {md::Choice::kPowerPlay, 1}};
  for (const md::Placement& placement : placements)
    std::printf("opening %s %s\n", protocol::PlacementReply(placement).c_str(),
                protocol::Position(md::OpeningPosition(placement)).c_str());
  return 0;
}
