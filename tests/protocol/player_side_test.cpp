// The messages as a player reads them: which message a text is, and its
// values read in order, with the strict reading and the lenient one told
// apart. The referee's own writers are read back as they were meant.
#include "protocol/player_side.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "protocol/messages.h"

namespace protocol {
namespace {

TEST(SplitMessage, TheFirstWordNamesTheMessage) {
  struct Case {
    std::string text;
    Incoming kind;
    std::string word, values;
  };
  const Case cases[] = {
      {"ISREADY", Incoming::kIsReadyMessage, "ISREADY", ""},
      {"ISREADY\r\n", Incoming::kIsReadyMessage, "ISREADY", "\r\n"},
      {"  \tGO 10 20", Incoming::kGoMessage, "GO", " 10 20"},
      {"SETSTATE\v1 2 3 0", Incoming::kSetStateMessage, "SETSTATE",
       "\v1 2 3 0"},  // any white space
      {"NEWGAME", Incoming::kNewGameMessage, "NEWGAME", ""},
      {"RULES mixed-doubles", Incoming::kRulesMessage, "RULES", " mixed-doubles"},
      {"POSITION 0 0", Incoming::kPositionMessage, "POSITION", " 0 0"},
      {"SCORE 1", Incoming::kScoreMessage, "SCORE", " 1"},
      {"TOTALSCORE 3 4", Incoming::kTotalScoreMessage, "TOTALSCORE", " 3 4"},
      {"PLACE 0 1 1", Incoming::kPlaceMessage, "PLACE", " 0 1 1"},
      {"GAMEOVER", Incoming::kGameOverMessage, "GAMEOVER", ""},
      // Words that name nothing: case and length count, and only the first word.
      {"isready", Incoming::kUnknown, "isready", ""},
      {"ISREADY2", Incoming::kUnknown, "ISREADY2", ""},
      {"GO2 1 1", Incoming::kUnknown, "GO2", " 1 1"},
      {"ISREADY\nGO 10 10", Incoming::kIsReadyMessage, "ISREADY", "\nGO 10 10"},
      {"", Incoming::kUnknown, "", ""},
      {" \t\r\n", Incoming::kUnknown, "", ""},
      {std::string("GO\0 1 2", 7), Incoming::kUnknown, std::string("GO\0", 3), " 1 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ShowBytes(c.text));
    const Received received = SplitMessage(c.text);
    EXPECT_EQ(received.kind, c.kind);
    EXPECT_EQ(received.word, c.word);
    EXPECT_EQ(received.values, c.values);
  }
}

TEST(ReadSetState, ValuesUntilTheFirstFailureAndTheStrictReading) {
  constexpr int kNone = -99;  // a value not read
  struct Case {
    std::string values;
    int shot_num, current_end, last_end, turn_flag;
    bool exact;
  };
  const Case cases[] = {
      {" 3 2 7 0", 3, 2, 7, 0, true},
      {" 3 2 7 1\r\n", 3, 2, 7, 1, true},
      {"\t3\t2  7 1 \t", 3, 2, 7, 1, true},
      {" +3 -2 07 1", 3, -2, 7, 1, true},
      {" -2147483648 0 0 0", std::numeric_limits<int32_t>::min(), 0, 0, 0, true},
      // The flag is 0 or 1.
      {" 3 2 7 2", 3, 2, 7, kNone, false},
      {" 3 2 7 true", 3, 2, 7, kNone, false},
      // A value that fails takes every later one with it.
      {" 3 x 7 0", 3, kNone, kNone, kNone, false},
      {" 3 2147483648 7 0", 3, kNone, kNone, kNone, false},
      {"", kNone, kNone, kNone, kNone, false},
      // A number followed by more than white space: read, but not whole.
      {" 12abc 5", 12, kNone, kNone, kNone, false},
      {" 3 2.5 7 0", 3, 2, kNone, kNone, false},
      {" 0x10 1 1 1", 0, kNone, kNone, kNone, false},
      // All read, but more follows, or white space the strict reading refuses.
      {" 3 2 7 0 junk 99", 3, 2, 7, 0, false},
      {" 3 2 7 0 1", 3, 2, 7, 0, false},
      {" 3\v2 7 0", 3, 2, 7, 0, false},
      {" 3 2 7 0\f", 3, 2, 7, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ShowBytes(c.values));
    const SetStateValues read = ReadSetState(c.values);
    EXPECT_EQ(read.shot_num.value_or(kNone), c.shot_num);
    EXPECT_EQ(read.current_end.value_or(kNone), c.current_end);
    EXPECT_EQ(read.last_end.value_or(kNone), c.last_end);
    EXPECT_EQ(read.turn_flag ? int{*read.turn_flag} : kNone, c.turn_flag);
    EXPECT_EQ(read.exact, c.exact);
  }
}

TEST(ReadPosition, DecimalFloatsInOrder) {
  struct Case {
    std::string values;
    std::vector<float> first;  // the coordinates read, or the first of them
    size_t count;
  };
  std::string whole;
  for (int i = 0; i < 32; ++i) whole += " " + std::to_string(i) + ".5";
  const Case cases[] = {
      {whole, {0.5f, 1.5f, 2.5f}, 32},
      {" 1e3 -2.5e-1 .5 7. +4", {1000.0f, -0.25f, 0.5f, 7.0f, 4.0f}, 5},
      {" 1e-40 2", {1e-40f, 2.0f}, 2},  // below the normal floats, still read
      {" 3 1e39 8", {3.0f}, 1},         // past the largest float: fails
      {" 3 inf 8", {3.0f}, 1},          // no inf, nan or hexadecimal
      {" nan", {}, 0},
      {" 0x1p3", {0.0f}, 1},
      {" 1e 2", {}, 0},
      {" - 2", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    const PositionValues read = ReadPosition(c.values);
    ASSERT_EQ(read.coordinates.size(), c.count);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(read.coordinates[i], c.first[i]) << i;
    EXPECT_EQ(read.exact, c.count == 32);
  }
  EXPECT_FALSE(ReadPosition(whole + " 1").exact);
  EXPECT_FALSE(ReadPosition(whole + "x").exact);
  EXPECT_EQ(ReadPosition(whole + "x").coordinates.size(), 32u);
}

TEST(ReadMessages, WhatTheRefereeWritesReadsBackExactly) {
  // Every stone at a float that %.9g must write in full to keep.
  GameState state{};
  for (int i = 0; i < 16; ++i)
    state.stones[i] = {std::nextafter(1.0f / float(i + 3), 2.0f), -0.1f * float(i) - 1e-7f};
  // Received holds views into the message: each is kept while it is read.
  const std::string position_text = Position(state);
  const Received position = SplitMessage(position_text);
  ASSERT_EQ(position.kind, Incoming::kPositionMessage);
  const PositionValues stones = ReadPosition(position.values);
  ASSERT_TRUE(stones.exact);
  for (size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(stones.coordinates[2 * i], state.stones[i].x) << i;
    EXPECT_EQ(stones.coordinates[2 * i + 1], state.stones[i].y) << i;
  }

  const std::string set_text = SetState(15, 9, 10, true);
  const SetStateValues set = ReadSetState(SplitMessage(set_text).values);
  EXPECT_TRUE(set.exact);
  EXPECT_EQ(*set.shot_num, 15);
  EXPECT_EQ(*set.current_end, 9);
  EXPECT_EQ(*set.last_end, 10);
  EXPECT_TRUE(*set.turn_flag);

  // The clocks as the referee clamps them: both read, both within int32.
  const std::string go_text = Go(-5, int64_t{1} << 40);
  const GoValues go = ReadGo(SplitMessage(go_text).values);
  EXPECT_TRUE(go.exact);
  EXPECT_EQ(*go.first_ms, 0);
  EXPECT_EQ(*go.second_ms, std::numeric_limits<int32_t>::max());

  const std::string score_text = Score(-3);
  const ScoreValues score = ReadScore(SplitMessage(score_text).values);
  EXPECT_TRUE(score.exact);
  EXPECT_EQ(*score.points, -3);

  const std::string rules_text = Rules(rules::RuleSet::kMixedDoubles);
  const RulesValues rules = ReadRules(SplitMessage(rules_text).values);
  EXPECT_TRUE(rules.exact);
  EXPECT_EQ(*rules.name, "mixed-doubles");

  const std::string place_text = Place(7, 1, 0);
  const PlaceValues place = ReadPlace(SplitMessage(place_text).values);
  EXPECT_TRUE(place.exact);
  EXPECT_EQ(*place.end, 7);
  EXPECT_EQ(*place.own_power_plays, 1);
  EXPECT_EQ(*place.other_power_plays, 0);
}

TEST(ReadMessages, MissingAndExtraValues) {
  struct Case {
    const char* what;
    bool exact;
    int read;  // values present, from the first
  };
  auto go = [](std::string_view values) {
    const GoValues v = ReadGo(values);
    return Case{"GO", v.exact, int(v.first_ms.has_value()) + int(v.second_ms.has_value())};
  };
  auto score = [](std::string_view values) {
    const ScoreValues v = ReadScore(values);
    return Case{"SCORE", v.exact, int(v.points.has_value())};
  };
  auto rules = [](std::string_view values) {
    const RulesValues v = ReadRules(values);
    return Case{"RULES", v.exact, int(v.name.has_value())};
  };
  auto place = [](std::string_view values) {
    const PlaceValues v = ReadPlace(values);
    return Case{"PLACE", v.exact,
                int(v.end.has_value()) + int(v.own_power_plays.has_value()) +
                    int(v.other_power_plays.has_value())};
  };
  struct Row {
    Case got;
    bool exact;
    int read;
  };
  const Row rows[] = {
      {go(" 1000 2000"), true, 2},     {go(" 1000"), false, 1},
      {go(" x 5"), false, 0},          {go(" 7 x"), false, 1},
      {go(" 1 2 3"), false, 2},        {go(" 3000000000 1"), false, 0},  // past int32
      {score(" -2\n"), true, 1},       {score(" oops"), false, 0},
      {score(""), false, 0},           {score(" 1 1"), false, 1},
      {rules(" standard"), true, 1},   {rules(""), false, 0},
      {rules(" a b"), false, 1},       {place(" 3 1 0"), true, 3},
      {place(" 3 x 0"), false, 1},     {place(" 3 1"), false, 2},
      {place(" -1 1 0\r\n"), true, 3},  // a number: whether it is a fit one is the player's
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.got.exact, row.exact) << row.got.what << " " << &row - rows;
    EXPECT_EQ(row.got.read, row.read) << row.got.what << " " << &row - rows;
  }
}

}  // namespace
}  // namespace protocol
