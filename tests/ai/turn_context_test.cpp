// What the shared protocol loop tells a decision beyond the position: the
// clock of the side to throw, and the score from the SCORE messages.
#include <gtest/gtest.h>

#include "kit/protocol_loop.h"

namespace baselines {
namespace {

TEST(TurnContext, KeepsClocksAndScoreUntilNewGame) {
  Session session;
  TurnContext seen;
  int64_t own_clock = -1;
  const ChooseShotInGame choose = [&](const GameState& state, const TurnContext& context) {
    seen = context;
    own_clock = context.OwnTimeMs(state);
    return ShotVelocity{0.1f, -2.2f, 0};
  };
  for (const char* message :
       {"NEWGAME", "SCORE 2", "SCORE -3", "SCORE 0", "SCORE x", "SETSTATE 4 3 9 1", "GO 1000 2000"})
    HandleMessage(session, message, choose);
  EXPECT_EQ(seen.own_points, 2);
  EXPECT_EQ(seen.other_points, 3);
  EXPECT_EQ(seen.time_first_ms, 1000);
  EXPECT_EQ(seen.time_second_ms, 2000);
  EXPECT_EQ(own_clock, 2000);  // the hammer throws second
  // A malformed GO keeps the clocks; the first side's clock without the hammer.
  HandleMessage(session, "SETSTATE 5 3 9 0", choose);
  HandleMessage(session, "GO 7 x", choose);
  EXPECT_EQ(own_clock, 1000);
  HandleMessage(session, "NEWGAME", choose);
  HandleMessage(session, "GO 5 6", choose);
  EXPECT_EQ(seen.own_points, 0);
  EXPECT_EQ(seen.other_points, 0);
}

}  // namespace
}  // namespace baselines
