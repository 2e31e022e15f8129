// One turn of the command loop in process: how each message changes the live
// state, against the fake simulator and clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "player/command_loop.h"
#include "tests/support/fake_simulator.h"

namespace player {

namespace {

// Records everything HandleMessage sends out. Replies are appended with no separator, so three GO
// replies read as one joined string. Only the last unrecognised text is kept.
struct Recorded final : ProtocolOutput {
  std::string replies;
  int game_over = 0;
  std::string unrecognised;
  void Reply(std::string_view reply) override { replies += reply; }
  void GameOver() override { ++game_over; }
  void Unrecognised(std::string_view text) override { unrecognised = text; }
};

// Gives the live record distinctive values, with stone i at (i, -i), so any field a message
// changes, or wrongly leaves alone, shows up.
class Turn : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    player.live.shot_num = 9;
    player.live.current_end = 4;
    player.live.last_end = 8;
    player.live.turn_flag = 7;
    for (int i = 0; i < 16; ++i) player.live.stones[i] = {float(i), float(-i)};
  }
  TurnOutcome Send(std::string_view text) { return HandleMessage(player, text, out); }

  PlayerState player;
  Recorded out;
};

// SETSTATE reads shot_num, current_end, last_end and turn_flag in order and stops at the first
// value that fails. Earlier values stay written and later fields keep their old values. turn_flag
// is read as a bool, so 2 or "true" fails and the flag stays 7.
TEST_F(Turn, SetStateTakesValuesUntilTheFirstFailure) {
  struct Case {
    const char* message;
    int32_t shot_num, current_end, last_end;
    uint8_t turn_flag;
  };
  const Case cases[] = {
      {"SETSTATE 3 2 7 0", 3, 2, 7, 0},
      {"SETSTATE 3 2 7 1", 3, 2, 7, 1},
      {"SETSTATE 3 2 7 2", 3, 2, 7, 7},  // a bool is 0 or 1
      {"SETSTATE 3 2 7 true", 3, 2, 7, 7},
      {"SETSTATE 3 x 7 0", 3, 4, 8, 7},           // the rest keep their values too
      {"SETSTATE 3 2147483648 7 0", 3, 4, 8, 7},  // out of the int32 range
      {"SETSTATE -2147483648 0 0 0", -2147483647 - 1, 0, 0, 0},
      {"SETSTATE", 9, 4, 8, 7},
      {"SETSTATE 3\t2\n7\r\v\f0", 3, 2, 7, 0},  // every kind of white space
      {"SETSTATE 3 2 7 0 junk 99", 3, 2, 7, 0},
      {"SETSTATE 12abc 5", 12, 4, 8, 7},  // "abc" fails the second value
      {"  SETSTATE 3 2 7 0", 3, 2, 7, 0},
  };
  for (const Case& c : cases) {
    // Restores the live record for each case, but `out` is not reset, so the empty-replies check
    // covers every case so far.
    SetUp();
    EXPECT_EQ(Send(c.message), TurnOutcome::kContinue) << c.message;
    EXPECT_EQ(player.live.shot_num, c.shot_num) << c.message;
    EXPECT_EQ(player.live.current_end, c.current_end) << c.message;
    EXPECT_EQ(player.live.last_end, c.last_end) << c.message;
    EXPECT_EQ(player.live.turn_flag, c.turn_flag) << c.message;
    EXPECT_TRUE(out.replies.empty());
  }
}

TEST_F(Turn, PositionTakesThirtyTwoFloatsInOrder) {
  std::string message = "POSITION";
  // Sends only 31 values (0.5, 1.5, ... 30.5), filling stones 0 to 14 in x, y order and stone 15's
  // x.
  for (int i = 0; i < 31; ++i) message += " " + std::to_string(0.5 + i);
  Send(message);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(player.live.stones[i].x, float(0.5 + 2 * i));
    EXPECT_EQ(player.live.stones[i].y, float(1.5 + 2 * i));
  }
  EXPECT_EQ(player.live.stones[15].x, 30.5f);
  EXPECT_EQ(player.live.stones[15].y, -15.0f);  // the 32nd value was missing

  SetUp();
  Send("POSITION 1e3 -2.5e-1 .5 7. 1e39 3 4");  // 1e39 overflows a float
  EXPECT_EQ(player.live.stones[0].x, 1000.0f);
  EXPECT_EQ(player.live.stones[0].y, -0.25f);
  EXPECT_EQ(player.live.stones[1].x, 0.5f);
  EXPECT_EQ(player.live.stones[1].y, 7.0f);
  // 2.0 and 3.0 are the fixture's values. Reading stops at the overflowing 1e39, so the 3 and 4
  // after it land nowhere; had reading gone on, stone 3's x would be 4.
  EXPECT_EQ(player.live.stones[2].x, 2.0f);
  EXPECT_EQ(player.live.stones[3].x, 3.0f);
}

// SCORE writes end_scores[current_end] from a value holder that persists between messages, so a
// failed parse still writes the previous value.
TEST_F(Turn, ScoreWritesTheCurrentEndWithTheLastExtractedValue) {
  Send("SCORE -2");
  EXPECT_EQ(player.live.end_scores[4], -2);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(player.live.end_scores[i], i == 4 ? -2 : 0);
  player.live.current_end = 6;
  Send("SCORE oops");  // fails: the holder still has -2
  EXPECT_EQ(player.live.end_scores[6], -2);
  const GameState before = player.live;
  // A current_end outside 0 to 9 writes nothing. current_end is restored before comparing, since
  // the loop itself changed it.
  for (int32_t end : {-1, 10, 1 << 30}) {
    player.live.current_end = end;
    Send("SCORE 5");
    player.live.current_end = before.current_end;
    EXPECT_EQ(std::memcmp(&player.live, &before, sizeof before), 0) << end;
  }
}

TEST_F(Turn, CommandsThatChangeNothing) {
  const GameState before = player.live;
  for (const char* message : {"NEWGAME", "TOTALSCORE 5 3", "TOTALSCORE x", "NEWGAME 1 2 3"}) {
    EXPECT_EQ(Send(message), TurnOutcome::kContinue) << message;
    EXPECT_EQ(std::memcmp(&player.live, &before, sizeof before), 0) << message;
  }
  EXPECT_TRUE(out.replies.empty());
}

TEST_F(Turn, EndingCommands) {
  EXPECT_EQ(Send("GAMEOVER"), TurnOutcome::kGameOver);
  EXPECT_EQ(out.game_over, 1);
  // Command words are matched exactly and case-sensitively. Empty or whitespace-only text is
  // unrecognised too, and the text is reported as received, newline included.
  for (const char* message : {"", " \n", "isready", "ISREADY2", "HELLO\n", "GO2 1 1"}) {
    out = Recorded{};
    EXPECT_EQ(Send(message), TurnOutcome::kUnrecognised) << message;
    EXPECT_EQ(out.unrecognised, message);
    EXPECT_TRUE(out.replies.empty());
  }
}

// Only ISREADY is acted on: the GO after the newline sets no time and creates no shot.
TEST_F(Turn, OnlyTheFirstCommandOfAMessageIsActedOn) {
  EXPECT_EQ(Send("ISREADY\nGO 100 200"), TurnOutcome::kContinue);
  EXPECT_EQ(out.replies, "READYOK");
  EXPECT_EQ(player.time_left[0], 0);
  EXPECT_TRUE(fake::simulator().created.empty());
}

TEST_F(Turn, GoTakesTimesAndAnswersWithTheChosenShot) {
  player.live.shot_num = 0;
  // MessageText stops at the embedded zero, so this GO sees only 1000 and leaves time_left[1]
  // alone. "GO x 5" fails on its first value, so neither time changes, yet a shot is still
  // answered.
  char buffer[kInputBufferSize] = "GO 1000\0 2000";  // what one read delivered
  Send(MessageText(buffer, sizeof buffer));
  EXPECT_EQ(player.time_left[0], 1000);
  Send("GO 1000 2000");
  EXPECT_EQ(player.time_left[1], 2000);
  Send("GO x 5");
  EXPECT_EQ(player.time_left[0], 1000);
  EXPECT_EQ(player.time_left[1], 2000);
  // The opening shot: (2.375, 7), curl from the generator.
  EXPECT_EQ(out.replies, "BESTSHOT 2.375 7 1BESTSHOT 2.375 7 1BESTSHOT 2.375 7 0");
}

TEST_F(Turn, OpeningCurlsFollowTheGeneratorWhateverCameBetween) {
  player.live.shot_num = 0;
  const char* expected = "110010000011";
  std::string curls;
  for (int n = 0; n < 12; ++n) {
    out = Recorded{};
    Send("GO 0 0");
    // The reply's last character is the curl digit.
    curls += out.replies.back();
    player.live.shot_num = 5;
    // Puts shot_num back to 0, so every GO is an opening shot while other messages come in
    // between.
    Send("SETSTATE 0 1 9 1");
  }
  EXPECT_EQ(curls, expected);
}

TEST_F(Turn, GoAfterTheFirstShotAsksTheDecision) {
  player.live.shot_num = 1;
  player.live.stones[0] = {2.375f, 4.88f};
  fake::clock().now = 777;
  Send("GO 0 0");
  // The sweep, then the two draws; the reply is the CreateShot of the choice.
  EXPECT_EQ(fake::simulator().simulated.size(), 100u);
  EXPECT_EQ(fake::clock().reads, 1 + 4 * 98);  // start_clock, then one read per walk
  // rfind from position 0 checks that the reply starts with "BESTSHOT ".
  EXPECT_EQ(out.replies.rfind("BESTSHOT ", 0), 0u);
}

TEST(MessageText, StopsAtTheFirstZeroByteOrKeepsTheWholeBuffer) {
  char buffer[kInputBufferSize];
  std::memset(buffer, 'A', sizeof buffer);
  // An all-'A' buffer with no zero byte keeps all kInputBufferSize bytes, which is 1024 here.
  EXPECT_EQ(MessageText(buffer, sizeof buffer).size(), 1024u);
  buffer[5] = '\0';
  EXPECT_EQ(MessageText(buffer, sizeof buffer), "AAAAA");
  buffer[0] = '\0';
  EXPECT_EQ(MessageText(buffer, sizeof buffer), "");
}

// Uses default stream formatting: six significant digits, exponent form for large or small values,
// the sign of -0, and nan or inf as text, e.g. 1234567 becomes 1.23457e+06.
TEST(BestShotFormat, DefaultStreamFormat) {
  struct Case {
    float vx, vy;
    uint8_t curl;
    const char* expected;
  };
  const Case cases[] = {
      {2.5f, 0.1f, 0, "BESTSHOT 2.5 0.1 0"},
      {0.1234567f, -2.0f, 1, "BESTSHOT 0.123457 -2 1"},
      {1.0f / 3.0f, 0.00001f, 1, "BESTSHOT 0.333333 1e-05 1"},
      {123456.0f, 1234567.0f, 0, "BESTSHOT 123456 1.23457e+06 0"},
      {0.0f, -0.0f, 0, "BESTSHOT 0 -0 0"},
      {NAN, INFINITY, 1, "BESTSHOT nan inf 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatBestShot({c.vx, c.vy, c.curl}), c.expected);
}

}  // namespace

}  // namespace player
