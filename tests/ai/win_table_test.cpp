// The win table: the game's outcome at its end, symmetry between the two
// sides, and more lead or the hammer never hurting.
#include "ai/win_table.h"

#include <gtest/gtest.h>

#include "ai/doubles_win_table.h"

namespace ai {
namespace {

TEST(WinTable, GameOverIsDecidedByTheLead) {
  EXPECT_EQ(WinProbability({1, 0, false, false}), 1.0);
  EXPECT_EQ(WinProbability({-1, 0, true, true}), 0.0);
  EXPECT_EQ(WinProbability({0, 0, true, false}), 0.5);
  // A tie goes to extra ends, where the hammer is worth more than half.
  EXPECT_GT(WinProbability({0, 0, true, true}), 0.5);
  EXPECT_DOUBLE_EQ(WinProbability({0, 0, true, true}) + WinProbability({0, 0, false, true}), 1.0);
}

TEST(WinTable, BothSidesSumToOneAndLeadAndHammerHelp) {
  for (int ends = 0; ends <= 10; ++ends)
    for (int lead = -12; lead <= 12; ++lead)
      for (const bool hammer : {false, true})
        for (const bool extra : {false, true}) {
          const GameOutlook mine{lead, ends, hammer, extra};
          const GameOutlook theirs{-lead, ends, !hammer, extra};
          const double p = WinProbability(mine);
          EXPECT_NEAR(p + WinProbability(theirs), 1.0, 1e-12) << lead << " " << ends;
          EXPECT_LE(p, WinProbability({lead + 1, ends, hammer, extra}) + 1e-12);
          if (!hammer) {
            EXPECT_LE(p, WinProbability({lead, ends, true, extra}) + 1e-12);
          }
        }
  // One up with the hammer in the last end is most of a win; one down
  // without it, little of one.
  EXPECT_GT(WinProbability({1, 1, true, false}), 0.7);
  EXPECT_LT(WinProbability({-1, 1, false, false}), 0.3);
}

TEST(WinTable, EndScoreSharesFormADistribution) {
  double total = 0.0;
  for (int points = -8; points <= 8; ++points) total += EndScoreShare(points);
  EXPECT_NEAR(total, 1.0, 1e-12);
  EXPECT_GT(EndScoreShare(1) + EndScoreShare(2), EndScoreShare(-1) + EndScoreShare(-2));
}

// Mixed doubles: the deciding side's choice can only help it, and so can a
// power play left (it need not be used); the two sides' chances sum to one.
TEST(DoublesWinTable, BothSidesSumToOneAndChoicesNeverHurt) {
  using rules::mixed_doubles::Choice;
  for (int ends = 0; ends <= 10; ++ends)
    for (int lead = -8; lead <= 8; ++lead)
      for (int own = 0; own <= 1; ++own)
        for (int other = 0; other <= 1; ++other)
          for (const bool extra : {false, true}) {
            const DoublesOutlook deciding{lead, ends, true, own, other, extra};
            const DoublesOutlook waiting{-lead, ends, false, other, own, extra};
            const double p = DoublesWinProbability(deciding);
            EXPECT_GE(p, -1e-12);
            EXPECT_LE(p, 1.0 + 1e-12);
            EXPECT_NEAR(p + DoublesWinProbability(waiting), 1.0, 1e-12) << lead << " " << ends;
            EXPECT_LE(DoublesWinProbability({lead, ends, false, own, other, extra}), p + 1e-12);
            EXPECT_LE(p, DoublesWinProbability({lead + 1, ends, true, own, other, extra}) + 1e-12);
            EXPECT_LE(DoublesWinProbability({lead, ends, true, 0, other, extra}), p + 1e-12);
            EXPECT_GE(DoublesWinProbability({lead, ends, true, own, 0, extra}), p - 1e-12);
            const ValuedPlacement best = BestPlacement(deciding);
            EXPECT_DOUBLE_EQ(best.win, p);
            // No power play without one left, nor in an extra end.
            if (own == 0 || ends == 0) {
              EXPECT_NE(best.choice, Choice::kPowerPlay);
            }
          }
  // The game over: the lead decides, a tie is a draw without extra ends,
  // and in sudden death the decider's choice is worth more than half.
  EXPECT_EQ(DoublesWinProbability({2, 0, false, 1, 1, true}), 1.0);
  EXPECT_EQ(DoublesWinProbability({0, 0, true, 0, 0, false}), 0.5);
  EXPECT_GT(DoublesWinProbability({0, 0, true, 0, 0, true}), 0.5);
}

TEST(DoublesWinTable, EndScoreSharesFormDistributions) {
  for (const bool power_play : {false, true}) {
    double total = 0.0, hammer_scores = 0.0, stolen = 0.0;
    for (int points = -8; points <= 8; ++points) {
      const double share = DoublesEndScoreShare(points, power_play);
      total += share;
      if (points > 0) hammer_scores += share;
      if (points < 0) stolen += share;
    }
    EXPECT_NEAR(total, 1.0, 1e-12);
    EXPECT_GT(hammer_scores, stolen) << power_play;
  }
}

}  // namespace
}  // namespace ai
