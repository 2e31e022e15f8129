// The rating list's model: it finds the strengths, the hammer's worth and
// the draw rate that generated the games, stays finite where one side won
// everything, and refuses players that no game joins.
#include "tournament/ratings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tournament::ratings {
namespace {

using tournament::stats::Outcome;

// Pairs of games drawn from the model itself: each pair seats each player
// once with the hammer.
std::vector<RatedPair> Sample(const std::vector<double>& elo, double hammer_elo, double nu,
                              int pairs_per_pairing, uint64_t seed) {
  std::mt19937_64 generator(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const auto game = [&](int hammer, int other) {
    const double y = std::pow(10.0, (elo[static_cast<size_t>(hammer)] + hammer_elo) / 400.0);
    const double x = std::pow(10.0, elo[static_cast<size_t>(other)] / 400.0);
    const double d = nu * std::sqrt(x * y), z = x + y + d, u = uniform(generator) * z;
    return RatedGame{other, hammer,
                     u < y ? Outcome::kWin : (u < y + d ? Outcome::kDraw : Outcome::kLoss)};
  };
  std::vector<RatedPair> pairs;
  const int n = static_cast<int>(elo.size());
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b)
      for (int k = 0; k < pairs_per_pairing; ++k) pairs.push_back({{game(b, a), game(a, b)}});
  return pairs;
}

TEST(Ratings, RecoverTheStrengthsTheHammerAndTheDrawsThatMadeTheGames) {
  const std::vector<double> elo = {0.0, 100.0, -50.0, 300.0};
  const std::vector<RatedPair> pairs = Sample(elo, 40.0, 0.25, 3000, 7);
  const Fit fit = FitRatings(4, pairs, {});
  for (size_t p = 0; p < elo.size(); ++p) EXPECT_NEAR(fit.elo[p], elo[p], 12.0) << p;
  EXPECT_NEAR(fit.hammer_elo, 40.0, 8.0);
  EXPECT_NEAR(fit.draw_nu, 0.25, 0.03);
  // Another anchor moves every rating by the same amount.
  const Fit other = FitRatings(4, pairs, {.anchor = 3});
  EXPECT_DOUBLE_EQ(other.elo[3], 0.0);
  for (size_t p = 0; p < elo.size(); ++p)
    EXPECT_NEAR(other.elo[p] - other.elo[0], fit.elo[p], 1e-6) << p;
}

TEST(Ratings, EvenResultsAreEqualAndACleanSweepStaysFinite) {
  // Every pair split one game each, the hammer winning both: equal players
  // and a hammer worth a lot.
  std::vector<RatedPair> split(50, RatedPair{{{0, 1, Outcome::kWin}, {1, 0, Outcome::kWin}}});
  split.push_back({{{0, 1, Outcome::kLoss}, {1, 0, Outcome::kLoss}}});  // one against the hammer
  const Fit even = FitRatings(2, split, {});
  EXPECT_NEAR(even.elo[1], 0.0, 1e-6);
  EXPECT_GT(even.hammer_elo, 300.0);
  EXPECT_EQ(even.draw_nu, 0.0);  // no draws seen: none predicted
  // The hammer winning every game (as a suite's situations can have it):
  // still a finite worth, and equal players.
  const std::vector<RatedPair> hammer_always(
      3, RatedPair{{{0, 1, Outcome::kWin}, {1, 0, Outcome::kWin}}});
  const Fit lopsided = FitRatings(2, hammer_always, {});
  EXPECT_NEAR(lopsided.elo[1], 0.0, 1e-6);
  EXPECT_TRUE(std::isfinite(lopsided.hammer_elo));
  EXPECT_GT(lopsided.hammer_elo, 100.0);
  // Player 1 wins all 100 games: rated far above, but finite, and less so
  // with a stronger prior.
  const std::vector<RatedPair> sweep(50,
                                     RatedPair{{{0, 1, Outcome::kWin}, {1, 0, Outcome::kLoss}}});
  const Fit weak_prior = FitRatings(2, sweep, {.virtual_games = 1.0});
  const Fit strong_prior = FitRatings(2, sweep, {.virtual_games = 10.0});
  EXPECT_TRUE(std::isfinite(weak_prior.elo[1]));
  EXPECT_GT(weak_prior.elo[1], strong_prior.elo[1]);
  EXPECT_GT(strong_prior.elo[1], 300.0);
  EXPECT_LT(weak_prior.elo[1], 1500.0);
}

TEST(Ratings, PlayersThatNoGameJoinsAreRefused) {
  const std::vector<RatedPair> pairs = {{{{0, 1, Outcome::kWin}}}, {{{2, 3, Outcome::kDraw}}}};
  const auto groups = ConnectedGroups(5, pairs);
  ASSERT_EQ(groups.size(), 3u);  // {0, 1}, {2, 3} and player 4, who never played
  EXPECT_EQ(groups[0], (std::vector<int>{0, 1}));
  EXPECT_EQ(groups[1], (std::vector<int>{2, 3}));
  EXPECT_EQ(groups[2], (std::vector<int>{4}));
  EXPECT_THROW(FitRatings(4, pairs, {}), std::invalid_argument);
}

TEST(Ratings, BootstrapIntervalsHoldTheEstimateAndRepeatFromTheirSeed) {
  const std::vector<RatedPair> pairs = Sample({0.0, 60.0, 200.0}, 30.0, 0.2, 100, 3);
  const Fit fit = FitRatings(3, pairs, {});
  const auto replicates = BootstrapRatings(3, pairs, {}, 300, 11);
  ASSERT_EQ(replicates.size(), 300u);
  EXPECT_EQ(replicates, BootstrapRatings(3, pairs, {}, 300, 11));
  EXPECT_NE(replicates, BootstrapRatings(3, pairs, {}, 300, 12));
  for (int p = 1; p < 3; ++p) {
    const double low = ReplicateQuantile(replicates, p, 0.025);
    const double high = ReplicateQuantile(replicates, p, 0.975);
    EXPECT_LT(low, fit.elo[static_cast<size_t>(p)]) << p;
    EXPECT_GT(high, fit.elo[static_cast<size_t>(p)]) << p;
    // 200 games a player: an interval of some tens of Elo either side.
    EXPECT_GT(high - low, 40.0) << p;
    EXPECT_LT(high - low, 250.0) << p;
  }
  EXPECT_EQ(ReplicateQuantile(replicates, 0, 0.025), 0.0);  // the anchor
  EXPECT_GT(ReplicateSuperiority(replicates, 2, 1), 0.99);
  EXPECT_NEAR(ReplicateSuperiority(replicates, 1, 2) + ReplicateSuperiority(replicates, 2, 1), 1.0,
              1e-12);
}

TEST(Ratings, RatingsWithinTheFitsResolutionShareARank) {
  struct Case {
    const char* name;
    std::vector<double> elo;
    std::vector<int> order;
    std::vector<int> rank;
  };
  const Case cases[] = {
      {"rounding below the anchor", {0.0, -2e-14, 305.0}, {2, 0, 1}, {1, 2, 2}},
      {"rounding above the anchor", {0.0, 2e-14, 305.0}, {2, 0, 1}, {1, 2, 2}},
      {"two best alike, then the next counts both",
       {10.0, 0.0, 10.0 - 1e-9, -5.0},
       {0, 2, 1, 3},
       {1, 1, 3, 4}},
      {"a thousandth of an Elo apart", {0.0, 1e-3}, {1, 0}, {1, 2}},
      {"a chain of near ties", {0.0, 0.7e-6, 1.4e-6}, {0, 1, 2}, {1, 1, 1}},
      {"one player", {0.0}, {0}, {1}},
  };
  for (const Case& c : cases) {
    const Ranking ranking = RankRatings(c.elo);
    EXPECT_EQ(ranking.order, c.order) << c.name;
    EXPECT_EQ(ranking.rank, c.rank) << c.name;
  }
  EXPECT_EQ(ShownRating(-2e-14), 0.0);
  EXPECT_FALSE(std::signbit(ShownRating(-2e-14)));  // shown as 0, not -0
  EXPECT_NEAR(ShownRating(123.4567891234), 123.456789, 1e-9);
}

TEST(Ratings, TwoCopiesOfOnePlayerShareARankWithLos50) {
  // Three players as a run of two copies of one deterministic player (0 and
  // 1) and a stronger one (2) plays them: every pair of the copies ends
  // 1/2-1/2, the hammer winning both games; the stronger one wins every game
  // against each copy, the same games for both.
  const RatedPair split{{{0, 1, Outcome::kWin}, {1, 0, Outcome::kWin}}};
  const auto swept = [](int copy) {
    return RatedPair{{{copy, 2, Outcome::kWin}, {2, copy, Outcome::kLoss}}};
  };
  const std::vector<RatedPair> pairs = {split, split, swept(0), swept(0), swept(1), swept(1)};
  const Fit fit = FitRatings(3, pairs, {});
  EXPECT_TRUE(SameRating(fit.elo[0], fit.elo[1]));
  const Ranking ranking = RankRatings(fit.elo);
  EXPECT_EQ(ranking.order, (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(ranking.rank, (std::vector<int>{1, 2, 2}));
  // Every replicate draws the same games for both copies: neither is ever
  // above the other.
  const auto replicates = BootstrapRatings(3, pairs, {}, 1000, 1);
  EXPECT_EQ(ReplicateSuperiority(replicates, 0, 1), 0.5);
  EXPECT_EQ(ReplicateSuperiority(replicates, 1, 0), 0.5);
  EXPECT_EQ(ReplicateSuperiority(replicates, 2, 0), 1.0);
}

}  // namespace
}  // namespace tournament::ratings
