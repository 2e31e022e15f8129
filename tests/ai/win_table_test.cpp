// The win table: the game's outcome at its end, symmetry between the two
// sides, and more lead or the hammer never hurting.
#include "ai/win_table.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ai
