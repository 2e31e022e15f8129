// What the shared protocol loop tells a decision beyond the position: the
// clock of the side to throw, and the score from the SCORE messages.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "kit/protocol_loop.h"
#include "protocol/messages.h"

namespace kit {
namespace {

TEST(TurnContext, KeepsClocksAndScoreUntilNewGame) {
  kit::Session session;
  kit::TurnContext seen;
  int64_t own_clock = -1;
  const kit::ChooseShotInGame choose = [&](const GameState& state,
                                           const kit::TurnContext& context) {
    seen = context;
    own_clock = context.OwnTimeMs(state);
    return ShotVelocity{0.1f, -2.2f, 0};
  };
  for (const char* message :
       {"NEWGAME", "SCORE 2", "SCORE -3", "SCORE 0", "SCORE x", "SETSTATE 4 3 9 1", "GO 1000 2000"})
    kit::HandleMessage(session, message, choose);
  EXPECT_EQ(seen.own_points, 2);
  EXPECT_EQ(seen.other_points, 3);
  EXPECT_EQ(seen.time_first_ms, 1000);
  EXPECT_EQ(seen.time_second_ms, 2000);
  EXPECT_EQ(own_clock, 2000);  // the hammer throws second
  // A malformed GO keeps the clocks; the first side's clock without the hammer.
  kit::HandleMessage(session, "SETSTATE 5 3 9 0", choose);
  kit::HandleMessage(session, "GO 7 x", choose);
  EXPECT_EQ(own_clock, 1000);
  kit::HandleMessage(session, "NEWGAME", choose);
  kit::HandleMessage(session, "GO 5 6", choose);
  EXPECT_EQ(seen.own_points, 0);
  EXPECT_EQ(seen.other_points, 0);
}

// Mixed doubles: the power plays left to each side, as PLACE says and as the
// ends' openings show; and the game's ends before SETSTATE tells them.
TEST(TurnContext, CountsPowerPlaysFromPlaceAndOpenings) {
  namespace md = rules::mixed_doubles;
  kit::Session session;
  kit::TurnContext seen;
  kit::PlaceRequest asked;
  const kit::ChooseShotInGame choose = [&](const GameState&, const kit::TurnContext& context) {
    seen = context;
    return ShotVelocity{0.1f, -2.2f, 0};
  };
  const kit::ChoosePlacement place = [&](const kit::PlaceRequest& request,
                                         const kit::TurnContext&) {
    asked = request;
    return md::Placement{md::Choice::kPowerPlay, 1};
  };
  const auto opening = [](const md::Placement& placement) {
    return protocol::Position(md::OpeningPosition(placement));
  };
  const auto send = [&](const std::string& message) {
    return kit::HandleMessage(session, message, choose, place);
  };
  send("NEWGAME");
  EXPECT_EQ(send("RULES mixed-doubles").reply, std::optional<std::string>("RULESOK"));
  EXPECT_EQ(send("PLACE 0 1 1").reply, std::optional<std::string>("PLACEMENT powerplay +"));
  EXPECT_EQ(asked.last_end, md::kEnds - 1);  // no SETSTATE yet: the rules' eight ends
  // Its own power play, seen at its first stone (it delivers second: odd),
  // counted once however many stones it throws in the end.
  send(opening({md::Choice::kPowerPlay, 1}));
  for (const char* message : {"SETSTATE 3 0 5 1", "GO 1000 1000", "SETSTATE 5 0 5 1", "GO 900 900"})
    send(message);
  EXPECT_EQ(seen.own_power_plays, 0);
  EXPECT_EQ(seen.other_power_plays, 1);
  // The other side's power play, on the other side of the sheet, seen as it
  // delivers second in the next end.
  send(opening({md::Choice::kPowerPlay, -1}));
  for (const char* message : {"SETSTATE 2 1 5 0", "GO 800 800"}) send(message);
  EXPECT_EQ(seen.other_power_plays, 0);
  // An end without one changes nothing; PLACE's own count holds over.
  send(opening({md::Choice::kHouse, 0}));
  for (const char* message : {"SETSTATE 3 2 5 1", "GO 700 700"}) send(message);
  EXPECT_EQ(seen.own_power_plays, 0);
  send("PLACE 3 0 0");
  EXPECT_EQ(asked.last_end, 5);
  send("NEWGAME");
  send("GO 1 1");
  EXPECT_EQ(seen.own_power_plays, md::kPowerPlaysPerGame);
}

}  // namespace
}  // namespace kit
