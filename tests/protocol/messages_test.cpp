// The replies a player may send, judged byte by byte, and how its bytes are
// shown.
#include "protocol/messages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace protocol {
namespace {

// A verdict says whether the text is a whole reply (kComplete), a prefix that could still become
// one (kIncomplete), text that never can (kIllegal) or well-formed text whose velocity is not
// finite (kNonFinite). The length counts trailing blanks and at most one line end: "BESTSHOT 0 -2
// 1 \t" takes all 17 bytes.
TEST(JudgeBestShot, EveryFormOfTheGrammar) {
  struct Case {
    std::string text;
    Verdict verdict;
    // Checked only for kComplete and kNonFinite, the verdicts that say where the reply ends.
    size_t length = 0;  // when complete
    float vx = 0, vy = 0;
    int curl = 0;
  };
  // "BESTSHOT 1e" is still pending because digits may follow the exponent, but once a blank
  // follows the exponent, as in "1e -2 1", it is illegal. "inf" and "na" are pending because they
  // can still grow into the non-finite words. A second line end makes a reply illegal because only
  // one belongs to it.
  const Case cases[] = {
      // Complete, and how much of the text the reply takes.
      {"BESTSHOT 0.08 -2.2 1", Verdict::kComplete, 20, 0.08f, -2.2f, 1},
      {"BESTSHOT\t8e-2  -22E-1\t0 \r\n", Verdict::kComplete, 26, 0.08f, -2.2f, 0},
      {"BESTSHOT +.5 -2. 0\n", Verdict::kComplete, 19, 0.5f, -2.0f, 0},
      {"BESTSHOT 0 -2 1 \t", Verdict::kComplete, 17, 0.0f, -2.0f, 1},
      // Still becoming a reply.
      {"", Verdict::kIncomplete},
      {"BEST", Verdict::kIncomplete},
      {"BESTSHOT", Verdict::kIncomplete},
      {"BESTSHOT 0.08", Verdict::kIncomplete},
      {"BESTSHOT 0.08 -2.2", Verdict::kIncomplete},
      {"BESTSHOT 0.08 -2.2 ", Verdict::kIncomplete},
      {"BESTSHOT 1e", Verdict::kIncomplete},
      {"BESTSHOT -", Verdict::kIncomplete},
      {"BESTSHOT inf", Verdict::kIncomplete},
      {"BESTSHOT na", Verdict::kIncomplete},
      // Can no longer become one.
      {"HELLO", Verdict::kIllegal},
      {"bestshot 0 -2 1", Verdict::kIllegal},
      {"BESTSHOTS 0 -2 1", Verdict::kIllegal},
      {"BESTSHOT 0x1p1 -2 1", Verdict::kIllegal},
      {"BESTSHOT 1e -2 1", Verdict::kIllegal},
      {"BESTSHOT 0.1.2 -2 1", Verdict::kIllegal},
      {"BESTSHOT 0.08,-2.2 1", Verdict::kIllegal},
      {"BESTSHOT 0.08 -2.2 2", Verdict::kIllegal},
      {"BESTSHOT 0.08 -2.2 01", Verdict::kIllegal},
      {"BESTSHOT 0.08 -2.2 1 0", Verdict::kIllegal},
      {"BESTSHOT 0.08 -2.2 1\n\n", Verdict::kIllegal},
      {"BESTSHOT 0.08\n-2.2 1", Verdict::kIllegal},
      {"BESTSHOT \xff\xfe", Verdict::kIllegal},
      {"READYOK", Verdict::kIllegal},
      // Legal text, but no finite velocity.
      {"BESTSHOT nan -2.1 0", Verdict::kNonFinite, 19},
      {"BESTSHOT 0 -INFINITY 1", Verdict::kNonFinite, 22},
      {"BESTSHOT 1e999 -2 0", Verdict::kNonFinite, 19},
      {"BESTSHOT nan(123) 0 0", Verdict::kNonFinite, 21},
  };
  for (const Case& c : cases) {
    // Every case is checked for its verdict, and the velocity is checked only when the verdict is
    // complete.
    const Judgement j = JudgeBestShot(c.text);
    EXPECT_EQ(j.verdict, c.verdict) << "'" << c.text << "'";
    if (c.verdict == Verdict::kComplete || c.verdict == Verdict::kNonFinite) {
      EXPECT_EQ(j.length, c.length) << "'" << c.text << "'";
    }
    if (c.verdict != Verdict::kComplete) continue;
    // The comparisons are exact, so the parser must round "0.08" to the same float as the literal
    // 0.08f.
    EXPECT_EQ(j.velocity.vx, c.vx) << c.text;
    EXPECT_EQ(j.velocity.vy, c.vy) << c.text;
    EXPECT_EQ(j.velocity.curl, c.curl) << c.text;
  }
}

TEST(JudgeReadyOk, TheWordAndItsTrailingBlanks) {
  EXPECT_EQ(JudgeReadyOk("READY").verdict, Verdict::kIncomplete);
  EXPECT_EQ(JudgeReadyOk("READYOK").length, 7u);
  // The 10 bytes are the 7 of the word plus the blank, carriage return and line feed that follow
  // it.
  EXPECT_EQ(JudgeReadyOk("READYOK \r\n").length, 10u);
  EXPECT_EQ(JudgeReadyOk("READYOK!").verdict, Verdict::kIllegal);
  EXPECT_EQ(JudgeReadyOk("READYOK\nGO").verdict, Verdict::kIllegal);
  EXPECT_EQ(JudgeReadyOk("readyok").verdict, Verdict::kIllegal);
}

// "house" and "guard" take no sign, and "powerplay" needs exactly one sign, "-" giving -1 and "+"
// giving 1. A bare "powerplay" is therefore still pending, while "house +" is illegal.
TEST(JudgePlacement, EveryFormOfTheGrammar) {
  using rules::mixed_doubles::Choice;
  struct Case {
    std::string text;
    Verdict verdict;
    size_t length = 0;  // when complete
    rules::mixed_doubles::Placement placement{};
  };
  const Case cases[] = {
      // Complete, and how much of the text the reply takes.
      {"PLACEMENT house", Verdict::kComplete, 15, {Choice::kHouse, 0}},
      {"PLACEMENT\tguard \r\n", Verdict::kComplete, 18, {Choice::kGuard, 0}},
      {"PLACEMENT powerplay -", Verdict::kComplete, 21, {Choice::kPowerPlay, -1}},
      {"PLACEMENT  powerplay\t+\n", Verdict::kComplete, 23, {Choice::kPowerPlay, 1}},
      // Still becoming a reply.
      {"PLACE", Verdict::kIncomplete},
      {"PLACEMENT ", Verdict::kIncomplete},
      {"PLACEMENT hou", Verdict::kIncomplete},
      {"PLACEMENT powerplay", Verdict::kIncomplete},
      {"PLACEMENT powerplay ", Verdict::kIncomplete},
      // Can no longer become one.
      {"PLACEMENT houses", Verdict::kIllegal},
      {"PLACEMENT House", Verdict::kIllegal},
      {"PLACEMENT middle", Verdict::kIllegal},
      {"PLACEMENT house +", Verdict::kIllegal},
      {"PLACEMENT powerplay left", Verdict::kIllegal},
      {"PLACEMENT powerplay +-", Verdict::kIllegal},
      {"PLACEMENT powerplay\n+", Verdict::kIllegal},
      {"PLACEMENThouse", Verdict::kIllegal},
      {"BESTSHOT 0.08 -2.2 1", Verdict::kIllegal},
      {"PLACEMENT" + std::string(kMaxReplyBytes, ' '), Verdict::kIllegal},
  };
  for (const Case& c : cases) {
    const Judgement j = JudgePlacement(c.text);
    EXPECT_EQ(j.verdict, c.verdict) << "'" << c.text << "'";
    if (c.verdict != Verdict::kComplete) continue;
    EXPECT_EQ(j.length, c.length) << "'" << c.text << "'";
    EXPECT_EQ(j.placement, c.placement) << "'" << c.text << "'";
  }
  // What a player writes reads back as the same placement.
  for (const rules::mixed_doubles::Placement p :
       {rules::mixed_doubles::Placement{Choice::kHouse, 0},
        rules::mixed_doubles::Placement{Choice::kGuard, 0},
        rules::mixed_doubles::Placement{Choice::kPowerPlay, -1},
        rules::mixed_doubles::Placement{Choice::kPowerPlay, 1}}) {
    // Whatever PlacementReply writes must judge as complete and give back the same placement, so
    // the writer and the judge keep one grammar.
    const Judgement j = JudgePlacement(PlacementReply(p));
    EXPECT_EQ(j.verdict, Verdict::kComplete) << PlacementReply(p);
    EXPECT_EQ(j.placement, p) << PlacementReply(p);
  }
  EXPECT_EQ(PlacementReply({Choice::kPowerPlay, 1}), "PLACEMENT powerplay +");
}

TEST(JudgeRulesOk, TheWordAlone) {
  EXPECT_EQ(JudgeRulesOk("RULES").verdict, Verdict::kIncomplete);
  EXPECT_EQ(JudgeRulesOk("RULESOK\n").length, 8u);
  EXPECT_EQ(JudgeRulesOk("READYOK").verdict, Verdict::kIllegal);
  EXPECT_EQ(JudgeRulesOk("RULESOK mixed-doubles").verdict, Verdict::kIllegal);
}

TEST(ReplyLength, NothingPastTheLimitIsLegalOrStillPending) {
  // A legal reply padded with blanks to exactly the limit, and one byte more.
  const auto padded = [](size_t length) {
    std::string text = "BESTSHOT";
    text.append(length - std::string("BESTSHOT 1 2 0").size(), ' ');
    return text + " 1 2 0";
  };
  struct Case {
    std::string text;
    Verdict verdict;
  };
  const Case cases[] = {
      {padded(kMaxReplyBytes), Verdict::kComplete},
      {padded(kMaxReplyBytes + 1), Verdict::kIllegal},
      {"BESTSHOT 1" + std::string(kMaxReplyBytes - 11, '1'), Verdict::kIncomplete},
      {"BESTSHOT 1" + std::string(kMaxReplyBytes - 10, '1'), Verdict::kIllegal},  // digits
      {"BESTSHOT 1" + std::string(kMaxReplyBytes, ' '), Verdict::kIllegal},       // blanks
      {"READYOK" + std::string(kMaxReplyBytes - 7, ' '), Verdict::kComplete},
      {"READYOK" + std::string(kMaxReplyBytes - 6, ' '), Verdict::kIllegal},
  };
  for (const Case& c : cases) {
    // rfind with a start of 0 matches only at the front, so this works as a prefix test.
    const bool ready = c.text.rfind("READYOK", 0) == 0;
    const Judgement j = ready ? JudgeReadyOk(c.text) : JudgeBestShot(c.text);
    EXPECT_EQ(j.verdict, c.verdict) << c.text.size() << " bytes: " << c.text;
  }
  // The 13-byte text is cut to 10 bytes and marked with "...". The second text is only 8 bytes, so
  // it is not cut, and its control byte is escaped as ShowBytes escapes it.
  EXPECT_EQ(ShowPrefix("BESTSHOT 1111", 10), "BESTSHOT 1...");
  EXPECT_EQ(ShowPrefix("READYOK\x01", 10), "READYOK\\x01");
}

// A remainder is finished once a line end is taken or something other than a blank follows. A lone
// "\r" is not finished because "\n" may still come, and "\n\n" takes only its first line end.
TEST(TrailingRemainder, BlanksAndOneLineEndBelongToTheReplyBefore) {
  struct Case {
    std::string text;
    size_t length;
    bool finished;
  };
  const Case cases[] = {
      {"", 0, false},    {" \t", 2, false},       {"\r\n", 2, true},
      {"\n\n", 1, true}, {"  BESTSHOT", 2, true}, {"\r", 1, false},
  };
  for (const Case& c : cases) {
    const Remainder r = TrailingRemainder(c.text);
    EXPECT_EQ(r.length, c.length) << "'" << c.text << "'";
    EXPECT_EQ(r.finished, c.finished) << "'" << c.text << "'";
  }
}

// Each byte of an invalid sequence, and each control character including the two-byte U+009B, is
// written as \x and two uppercase hex digits. Printable multi-byte characters such as the no-break
// space pass through unchanged.
TEST(ShowBytes, ValidUtf8StaysEverythingElseIsEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"BESTSHOT 1 2 0", "BESTSHOT 1 2 0"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa5\x8c", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\xa5\x8c"},
      {"\xff\xfe", "\\xFF\\xFE"},
      {"a\nb\t\x7f", "a\\x0Ab\\x09\\x7F"},
      {"\xc3", "\\xC3"},                             // cut short
      {"\xc0\xaf", "\\xC0\\xAF"},                    // overlong
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"\x1b[2J\xc2\x9b"
       "2J\xc2\xa0",
       "\\x1B[2J\\xC2\\x9B"
       "2J\xc2\xa0"},  // ESC and CSI; NBSP stays
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(ShowBytes(bytes), shown);
}

TEST(ProtocolMessages, GoClampsTimesToThirtyTwoBits) {
  EXPECT_EQ(Go(1500, 0), "GO 1500 0");
  // Both times are clamped to the range 0 to 2147483647, so -20 becomes 0 and 5,000,000,000
  // becomes 2147483647.
  EXPECT_EQ(Go(-20, 5'000'000'000LL), "GO 0 2147483647");
  // The bool is written as 1, the form the players' SETSTATE reader accepts as its turn flag.
  EXPECT_EQ(SetState(3, 2, 9, true), "SETSTATE 3 2 9 1");
  EXPECT_EQ(TotalScore(4, -1), "TOTALSCORE 4 -1");
  EXPECT_EQ(Rules(rules::RuleSet::kMixedDoubles), "RULES mixed-doubles");
  EXPECT_EQ(Place(3, 1, 0), "PLACE 3 1 0");
}

}  // namespace
}  // namespace protocol
