// Prints what the compiler makes of the records in include/curlsim/simulator.h and the
// constants in rules/sheet.h, one "name value" a line, for the Python binding's
// layout test to compare with its own.
#include <cstddef>
#include <cstdio>
#include <type_traits>

#include "curlsim/simulator.h"
#include "rules/sheet.h"

// "record NAME size alignment" and "field NAME.FIELD offset size".
#define SIZE(type) std::printf("record %s %zu %zu\n", #type, sizeof(type), alignof(type))
#define FIELD(type, field) \
  std::printf("field %s.%s %zu %zu\n", #type, #field, offsetof(type, field), sizeof(type::field))
#define CONSTANT(name, value) std::printf("constant %s %.17g\n", name, static_cast<double>(value))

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
  CONSTANT("STONE_RADIUS", sheet::kStoneRadius);
  CONSTANT("SHEET_WIDTH", sheet::kWidth);
  CONSTANT("TEE_X", sheet::kTeeX);
  CONSTANT("TEE_Y", sheet::kTeeY);
  CONSTANT("HOUSE_RADIUS", sheet::kRingRadii[0]);
  CONSTANT("EIGHT_FOOT_RADIUS", sheet::kRingRadii[1]);
  CONSTANT("FOUR_FOOT_RADIUS", sheet::kRingRadii[2]);
  CONSTANT("IN_HOUSE_LIMIT", sheet::kInHouseLimit);
  CONSTANT("FAR_HOG_LINE_Y", sheet::kFarHogLine);
  CONSTANT("BACK_LINE_Y", sheet::kBackLine);
  CONSTANT("RELEASE_X", sheet::kReleaseX);
  CONSTANT("RELEASE_Y", sheet::kReleaseY);
  CONSTANT("STONES_PER_END", std::extent_v<decltype(GameState::stones)>);
  return 0;
}
