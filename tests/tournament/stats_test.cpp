// The tournament statistics against values worked out independently (Python's
// statistics and math modules; the SPRT with theta found by Newton's method
// instead of bisection, checking that each fitted distribution sums to 1 and
// has the required mean), and at their edges.
#include "tournament/stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace tournament::stats {
namespace {

// Expected value for an Elo at a score of 0 or 1, and for interval ends that pass beyond the
// scale.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Index k of the five counts holds the pairs whose two games together won k halves, e.g. a win and
// a draw fall in index 3.
Pentanomial Pairs(std::array<int64_t, 5> counts) { return Pentanomial{counts}; }

// Exact for infinities, within `tolerance` otherwise.
void ExpectValue(double expected, double actual, const char* what, double tolerance = 1e-9) {
  // EXPECT_NEAR takes the difference of the two values, and an infinity minus itself is NaN, which
  // no tolerance accepts; EXPECT_EQ also tells +inf from -inf.
  if (std::isinf(expected))
    EXPECT_EQ(actual, expected) << what;
  else
    EXPECT_NEAR(actual, expected, tolerance) << what;
}

TEST(Stats, ScoreEloAndDrawRatioFromWinsDrawsAndLosses) {
  struct Case {
    Wdl wdl;
    double score, elo, draw_ratio;
  };
  const Case cases[] = {
      {{60, 20, 20}, 0.7, 147.19071411783776, 0.2},
      {{3, 2, 5}, 0.4, -70.4365036222725, 0.2},
      {{7, 0, 3}, 0.7, 147.19071411783776, 0.0},
      {{0, 10, 0}, 0.5, 0.0, 1.0},
      {{10, 0, 0}, 1.0, kInf, 0.0},
      {{0, 0, 10}, 0.0, -kInf, 0.0},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.wdl.wins) + "-" + std::to_string(c.wdl.draws) + "-" +
                             std::to_string(c.wdl.losses);
    // Asserted first, as the next lines dereference the optional score.
    ASSERT_TRUE(Score(c.wdl)) << what;
    ExpectValue(c.score, *Score(c.wdl), what.c_str());
    ExpectValue(c.elo, Elo(*Score(c.wdl)), what.c_str());
    ExpectValue(c.draw_ratio, *DrawRatio(c.wdl), what.c_str());
  }
  // No game: no score and no draw ratio.
  EXPECT_FALSE(Score(Wdl{}));
  // With no games there is nothing to divide by, so both come back empty.
  EXPECT_FALSE(DrawRatio(Wdl{}));
}

// LOS and normalised Elo from the pairs' mean and spread (values computed
// apart from the code, from their definitions).
TEST(Stats, LosAndNormalizedEloFromThePairs) {
  struct Case {
    std::array<int64_t, 5> counts;
    std::optional<double> los, normalized_elo;
  };
  // The first case averages (3 × 0.25)/5 = 0.15 a pair. The two zero-spread cases still have an
  // LOS but no normalised Elo, and a single pair has neither.
  const Case cases[] = {
      {{2, 3, 0, 0, 0}, 5.4698659183252755e-09, -627.9523770841336},
      {{1, 1, 2, 1, 1}, 0.5, 0.0},
      {{3, 5, 40, 30, 22}, 0.9999999999322184, 157.74231582414367},
      {{0, 1, 0, 0, 4}, 0.9901846713713547, 256.36048443731664},
      {{0, 0, 0, 0, 5}, 1.0, std::nullopt},  // no spread: sure, but no nElo
      {{0, 0, 3, 0, 0}, 0.5, std::nullopt},
      {{0, 0, 0, 0, 1}, std::nullopt, std::nullopt},  // one pair tells nothing
  };
  for (const Case& c : cases) {
    const Pentanomial pairs = Pairs(c.counts);
    const auto los = PairLikelihoodOfSuperiority(pairs);
    const auto n_elo = NormalizedElo(pairs);
    // Presence is checked first so that a missing value stops here instead of being dereferenced
    // below.
    ASSERT_EQ(los.has_value(), c.los.has_value()) << pairs.Pairs();
    ASSERT_EQ(n_elo.has_value(), c.normalized_elo.has_value()) << pairs.Pairs();
    if (los) {
      // An absolute tolerance this small is needed because one expected LOS is about 5e-9.
      EXPECT_NEAR(*los, *c.los, 1e-12);
    }
    if (n_elo) {
      EXPECT_NEAR(*n_elo, *c.normalized_elo, 1e-9);
    }
  }
  // LOS beyond 97.5% exactly when the interval lies above 0.
  const Pentanomial pairs = Pairs({3, 5, 40, 30, 22});
  // These pairs have an LOS of about 0.99999999993, and the lower end of their 95% Elo interval
  // sits above zero to match.
  EXPECT_GT(EloInterval95(pairs)->lower, 0.0);
}

TEST(Stats, OneVerdictAPairingFollowsItsInterval) {
  // Builds WDL counts that agree with the pentanomial, so the verdict reads games and pairs that
  // tell the same story.
  const auto verdict = [](std::array<int64_t, 5> c) {
    Counts counts;
    counts.pairs = Pairs(c);
    // The games of those pairs: a pair of score k/4 won k halves.
    for (size_t k = 0; k < 5; ++k)
      for (int64_t i = 0; i < c[k]; ++i) {
        const int halves = static_cast<int>(k);
        // Game 0 takes as much of the pair's score as it can and game 1 the rest: k = 3 gives a
        // win then a draw, k = 2 a win then a loss, k = 1 a draw then a loss.
        for (int game = 0; game < 2; ++game)
          counts.wdl.Add(halves - 2 * game >= 2   ? Outcome::kWin
                         : halves - 2 * game == 1 ? Outcome::kDraw
                                                  : Outcome::kLoss);
      }
    return Verdict("A", "B", Summarize(counts));
  };
  // 263 halves over 100 pairs make a mean of 0.6575, about +113 Elo.
  EXPECT_EQ(verdict({3, 5, 40, 30, 22}), "A is stronger: +113 Elo [+77, +152], LOS 100.0%");
  // The mirrored counts name B instead, and the Elo stays positive: the verdict reports the
  // stronger side's margin.
  EXPECT_EQ(verdict({22, 30, 40, 5, 3}), "B is stronger: +113 Elo [+77, +152], LOS 100.0%");
  EXPECT_EQ(verdict({1, 1, 2, 1, 1}), "no difference shown: A 0 Elo [-223, +223], LOS 50.0%");
  // One pair gives no interval, so the verdict names no side.
  EXPECT_EQ(verdict({0, 0, 0, 0, 1}), "too few pairs to tell");
  // Every game won or lost: an unbounded Elo, said so in words.
  EXPECT_EQ(verdict({0, 0, 0, 0, 3}), "A is stronger: +inf Elo (every game won), LOS 100.0%");
  // Every game lost by A shows as B's unbounded margin.
  EXPECT_EQ(verdict({3, 0, 0, 0, 0}), "B is stronger: +inf Elo (every game won), LOS 100.0%");
}

// Scores at or past 0 and 1 map to infinities; interval ends such as -0.48 and 1.12 in the pair
// test below are such scores.
TEST(Stats, EloIsInfiniteAtAndBeyondTheEndsOfTheScale) {
  EXPECT_EQ(Elo(0.0), -kInf);
  EXPECT_EQ(Elo(-0.48), -kInf);
  EXPECT_EQ(Elo(1.0), kInf);
  EXPECT_EQ(Elo(1.12), kInf);
  EXPECT_NEAR(Elo(0.5), 0.0, 1e-12);
  // LogisticScore inverts Elo.
  for (const double elo : {-800.0, -262.0, 0.0, 7.0, 72.0, 1000.0})
    EXPECT_NEAR(Elo(LogisticScore(elo)), elo, 1e-9) << elo;
}

// The expected ends are mean ± 1.96·s/√n with s the sample deviation over n − 1: for {0,0,0,1,1}
// the pair scores 0.75 and 1 give s² = 0.03125, so 0.875 ± 1.96·0.125 = [0.63, 1.12].
TEST(Stats, PairIntervalFromPentanomialCounts) {
  struct Case {
    std::array<int64_t, 5> counts;
    double mean, lower, upper, elo_lower, elo_upper;
    bool single_point;
  };
  const Case cases[] = {
      {{5, 10, 30, 40, 15},
       0.625,
       0.5745369922466451,
       0.6754630077533549,
       52.182476214114395,
       127.33494506540603,
       false},
      {{12, 31, 55, 40, 9},
       0.5051020408163265,
       0.46346872082700385,
       0.5467353608056491,
       -25.429846670838863,
       32.57012953750579,
       false},
      {{2, 3, 0, 0, 0},
       0.15,
       0.029975002603624276,
       0.2700249973963757,
       -604.0094786477731,
       -172.7616071016737,
       false},
      // Two pairs; the upper end lies beyond 1.
      {{0, 0, 0, 1, 1}, 0.875, 0.63, 1.12, 92.45553015463472, kInf, false},
      // Both ends beyond the scale.
      {{1, 0, 0, 0, 1}, 0.5, -0.48, 1.48, -kInf, kInf, false},
      // v = 0: a single point, finite or not.
      {{0, 0, 4, 0, 0}, 0.5, 0.5, 0.5, 0.0, 0.0, true},
      {{0, 0, 0, 0, 7}, 1.0, 1.0, 1.0, kInf, kInf, true},
  };
  for (const Case& c : cases) {
    const std::string what = nlohmann::json(c.counts).dump();
    const auto score = PairScoreInterval(Pairs(c.counts));
    const auto elo = EloInterval95(Pairs(c.counts));
    // Both are needed before their fields are read.
    ASSERT_TRUE(score && elo) << what;
    ExpectValue(c.mean, score->mean, what.c_str());
    ExpectValue(c.lower, score->lower, what.c_str());
    ExpectValue(c.upper, score->upper, what.c_str());
    ExpectValue(c.elo_lower, elo->lower, what.c_str());
    ExpectValue(c.elo_upper, elo->upper, what.c_str());
    // Zero spread collapses the interval onto the mean, and both intervals flag it.
    EXPECT_EQ(score->single_point, c.single_point) << what;
    EXPECT_EQ(elo->single_point, c.single_point) << what;
  }
  // Fewer than two complete pairs: no interval.
  EXPECT_FALSE(EloInterval95(Pairs({0, 0, 0, 0, 0})));
  // One pair leaves no n − 1 to divide the spread by.
  EXPECT_FALSE(EloInterval95(Pairs({0, 0, 0, 1, 0})));
}

// A win counts 2 halves, a draw 1 and a loss 0, and a pair goes to the bin of its total: WW 4, WL
// and LW 2, DW 3, LD 1, hence {0,1,2,1,1}.
TEST(Stats, PairsAreCountedByTheSumOfTheirTwoGames) {
  Pentanomial pairs;
  pairs.Add(Outcome::kWin, Outcome::kWin);
  pairs.Add(Outcome::kWin, Outcome::kLoss);
  pairs.Add(Outcome::kLoss, Outcome::kWin);
  pairs.Add(Outcome::kDraw, Outcome::kWin);
  pairs.Add(Outcome::kLoss, Outcome::kDraw);
  EXPECT_EQ(pairs.counts, (std::array<int64_t, 5>{0, 1, 2, 1, 1}));
  EXPECT_EQ(pairs.Pairs(), 5);
}

// Same rule as the pair interval: {-7, 1} has mean -3 and s² = 32, so -3 ± 1.96·√(32/2) = [-10.84,
// 4.84]; equal margins give a zero-width interval.
TEST(Stats, MeanMarginAndItsInterval) {
  struct Case {
    std::vector<double> margins;
    double mean, lower, upper;
  };
  const Case cases[] = {
      {{3, -1, 0, 2, 5}, 1.8, -0.2927073373981368, 3.8927073373981367},
      {{-7, 1}, -3.0, -10.84, 4.84},
      {{2, 2, 2}, 2.0, 2.0, 2.0},
  };
  for (const Case& c : cases) {
    const std::string what = nlohmann::json(c.margins).dump();
    MarginSums sums;
    // Running sums and the plain list are two routes to the same summary.
    for (const double x : c.margins) sums.Add(x);
    const auto from_sums = SummarizeMargins(sums);
    const auto from_list = SummarizeMargins(c.margins);
    ASSERT_TRUE(from_sums && from_list && from_sums->lower && from_sums->upper) << what;
    ExpectValue(c.mean, from_sums->mean, what.c_str());
    ExpectValue(c.lower, *from_sums->lower, what.c_str());
    ExpectValue(c.upper, *from_sums->upper, what.c_str());
    // Exact equality: the two routes must agree to the last bit, not just within tolerance.
    EXPECT_EQ(from_list->mean, from_sums->mean) << what;
    EXPECT_EQ(from_list->lower, from_sums->lower) << what;
  }
  // One game has a mean but no interval; none has nothing.
  const std::vector<double> one = {4};
  ASSERT_TRUE(SummarizeMargins(one));
  EXPECT_EQ(SummarizeMargins(one)->mean, 4.0);
  // One margin has no n − 1 spread, so only the mean is given.
  EXPECT_FALSE(SummarizeMargins(one)->lower);
  EXPECT_FALSE(SummarizeMargins(one)->upper);
  EXPECT_FALSE(SummarizeMargins(MarginSums{}));
}

TEST(Stats, SprtDecidesOnPentanomialCounts) {
  // The lower bound at error probabilities of 0.05; the upper bound is its negative.
  const double bound = std::log(0.05 / 0.95);  // -2.9444389791664403
  struct Case {
    std::array<int64_t, 5> counts;
    double elo0, elo1, llr;
    SprtDecision decision;
  };
  // Even zero pairs give a small nonzero LLR, held here to 1e-7 like the rest.
  const Case cases[] = {
      {{1, 5, 30, 40, 24}, 0, 50, 12.48082055015695, SprtDecision::kH1},
      {{2, 30, 120, 100, 50}, 0, 50, 34.526883717141864, SprtDecision::kH1},
      {{40, 100, 120, 100, 40}, 0, 50, -12.499701464045124, SprtDecision::kH0},
      {{30, 80, 100, 50, 10}, -50, 0, -8.615048502348111, SprtDecision::kH0},
      {{3, 6, 10, 7, 4}, 0, 50, -0.2735677671922185, SprtDecision::kNone},
      {{0, 0, 0, 0, 0}, 0, 50, -0.00010277823709993819, SprtDecision::kNone},
      // The sample mean halfway between s0 and s1: no evidence either way.
      {{20, 60, 90, 60, 20}, -10, 10, 0.0, SprtDecision::kNone},
  };
  for (const Case& c : cases) {
    const std::string what = nlohmann::json(c.counts).dump() + " " + std::to_string(c.elo0) + "/" +
                             std::to_string(c.elo1);
    const SprtResult r = Sprt(Pairs(c.counts), SprtParameters{c.elo0, c.elo1, 0.05, 0.05});
    EXPECT_NEAR(r.llr, c.llr, 1e-7) << what;
    EXPECT_EQ(r.decision, c.decision) << what;
    // The bounds depend only on the error probabilities, so every case shares them.
    EXPECT_DOUBLE_EQ(r.lower_bound, bound);
    EXPECT_DOUBLE_EQ(r.upper_bound, -bound);
  }
  // Other error probabilities move the bounds, and with them the decision.
  const SprtResult loose = Sprt(Pairs({3, 6, 10, 7, 4}), SprtParameters{0, 50, 0.45, 0.45});
  // Bounds of ±log(0.55/0.45) ≈ ±0.2007 put the LLR of about -0.274 below the lower one, so counts
  // that decided nothing above now accept H0.
  EXPECT_NEAR(loose.lower_bound, std::log(0.45 / 0.55), 1e-15);
  EXPECT_NEAR(loose.upper_bound, std::log(0.55 / 0.45), 1e-15);
  EXPECT_EQ(loose.decision, SprtDecision::kH0);
}

TEST(Stats, SprtLlrIsZeroForEqualHypothesesAndTurnsWithThem) {
  const Pentanomial strong = Pairs({1, 5, 30, 40, 24});  // mean 0.7025
  const Pentanomial weak = Pairs({24, 40, 30, 5, 1});    // mean 0.3, the mirror
  for (const double elo : {-100.0, 0.0, 35.0}) {
    // Exactly zero, not merely near: equal hypotheses carry no evidence.
    EXPECT_EQ(LogLikelihoodRatio(strong, elo, elo), 0.0);
    EXPECT_EQ(LogLikelihoodRatio(weak, elo, elo), 0.0);
  }
  // Swapping the hypotheses negates the LLR.
  EXPECT_EQ(LogLikelihoodRatio(strong, 0, 50), -LogLikelihoodRatio(strong, 50, 0));
  // Hypotheses below the sample's score: the higher one is likelier, and
  // the mirrored sample favours the lower one by the same amount.
  EXPECT_GT(LogLikelihoodRatio(strong, 0, 50), 0.0);
  EXPECT_LT(LogLikelihoodRatio(weak, -50, 0), 0.0);
  EXPECT_NEAR(LogLikelihoodRatio(strong, 0, 50), -LogLikelihoodRatio(weak, -50, 0), 1e-7);
  // The evidence grows with the number of pairs: ten times the pairs in the same
  // proportions, ten times the LLR.
  const Pentanomial more = Pairs({10, 50, 300, 400, 240});
  EXPECT_NEAR(LogLikelihoodRatio(more, 0, 50) / LogLikelihoodRatio(strong, 0, 50), 10.0, 1e-6);
}

TEST(Stats, OneCompletePairNeverDecidesAtTheDefaultErrorProbabilities) {
  // LLRs for a single pair, from the independent computation: far inside
  // +-2.944 for the usual hypotheses.
  struct Case {
    int bin;
    double elo0, elo1, llr;
  };
  // The largest, bin 4 at -500/500, stays just under the bound of 2.944.
  const Case cases[] = {
      {0, 0, 50, -0.15455930995209316}, {1, -50, 50, -0.28809432551816927},
      {2, 0, 50, -0.14913459946688715}, {3, 0, 5, 0.014301068370177495},
      {4, -50, 50, 0.2883962561760056}, {4, -500, 500, 2.883909923673048},
  };
  for (const Case& c : cases) {
    std::array<int64_t, 5> counts{};
    counts[c.bin] = 1;
    // Only the Elo hypotheses are given; the default error probabilities give the ±2.944 bounds,
    // as the SprtJson check below shows.
    const SprtResult r = Sprt(Pairs(counts), SprtParameters{c.elo0, c.elo1});
    EXPECT_NEAR(r.llr, c.llr, 1e-7) << c.bin << " " << c.elo0 << "/" << c.elo1;
    EXPECT_EQ(r.decision, SprtDecision::kNone) << c.bin << " " << c.elo0 << "/" << c.elo1;
  }
  // Every bin against wide, narrow, negative and lopsided hypothesis pairs, none of which one pair
  // can settle.
  for (int bin = 0; bin < 5; ++bin)
    for (const auto& [elo0, elo1] :
         {std::pair{0.0, 50.0}, {-50.0, 50.0}, {-5.0, 0.0}, {0.0, 300.0}, {-600.0, 55.0}}) {
      std::array<int64_t, 5> counts{};
      counts[bin] = 1;
      EXPECT_EQ(Sprt(Pairs(counts), SprtParameters{elo0, elo1}).decision, SprtDecision::kNone)
          << bin << " " << elo0 << "/" << elo1;
    }
}

TEST(Stats, SprtParametersThatCannotBeTested) {
  // An empty result means the parameters can be tested.
  EXPECT_FALSE(CheckSprtParameters({0, 50, 0.05, 0.05}));
  // Ends that are still accepted: Elo within ±6000 and error probabilities just inside 0 and 0.5.
  EXPECT_FALSE(CheckSprtParameters({-3000, 3000, 0.001, 0.499}));
  struct Case {
    SprtParameters p;
    const char* message;
  };
  // An alpha or beta of exactly 0 or 0.5 is refused, so both must lie strictly between them.
  const Case cases[] = {
      {{50, 50, 0.05, 0.05}, "elo1 must be greater than elo0"},
      {{50, 0, 0.05, 0.05}, "elo1 must be greater than elo0"},
      {{0, 50, 0.0, 0.05}, "alpha"},
      {{0, 50, 0.5, 0.05}, "alpha"},
      {{0, 50, 0.05, -0.1}, "beta"},
      {{0, 50, 0.05, 0.5}, "beta"},
      {{0, kInf, 0.05, 0.05}, "finite"},
      {{0, std::nan(""), 0.05, 0.05}, "finite"},
      {{0, 7000, 0.05, 0.05}, "between -6000 and 6000"},
  };
  for (const Case& c : cases) {
    const auto message = CheckSprtParameters(c.p);
    ASSERT_TRUE(message) << c.message;
    // Only a fragment of each message is matched, so the wording around it may change.
    EXPECT_NE(message->find(c.message), std::string::npos) << *message;
  }
}

// The WDL counts and the pairs disagree (score 0.4 against a pair mean of 0.15), which shows that
// score, Elo and draw ratio come from the WDL counts while interval, LOS and normalised Elo come
// from the pairs.
TEST(Stats, SummaryOfCountsGathersEveryCell) {
  Counts counts;
  counts.wdl = {3, 2, 5};
  counts.pairs = Pairs({2, 3, 0, 0, 0});
  for (const double x : {3.0, -1.0, 0.0, 2.0, 5.0}) counts.pair_margins.Add(x);
  const Summary s = Summarize(counts);
  EXPECT_EQ(s.games, 10);
  EXPECT_NEAR(*s.score, 0.4, 1e-15);
  EXPECT_NEAR(*s.elo, -70.4365036222725, 1e-9);
  ASSERT_TRUE(s.interval);
  EXPECT_NEAR(s.interval->lower, -604.0094786477731, 1e-9);
  EXPECT_NEAR(*s.los, 5.4698659183252755e-09, 1e-15);
  EXPECT_NEAR(*s.normalized_elo, -627.9523770841336, 1e-9);
  EXPECT_NEAR(*s.draw_ratio, 0.2, 1e-15);
  ASSERT_TRUE(s.margin);
  EXPECT_NEAR(s.margin->mean, 1.8, 1e-12);

  // No count at all leaves every optional cell empty.
  const Summary empty = Summarize(Counts{});
  EXPECT_EQ(empty.games, 0);
  EXPECT_FALSE(empty.score || empty.elo || empty.interval || empty.los || empty.normalized_elo ||
               empty.draw_ratio || empty.margin);
}

TEST(Stats, TableCellsAsTextAndJson) {
  struct Case {
    double elo;
    const char* text;
  };
  // Rounding goes half away from zero (6.5 to +7, -262.5 to -263), positives carry a plus sign,
  // and anything rounding to zero prints as "0" with no sign.
  const Case cases[] = {{72.4, "+72"}, {-262.5, "-263"}, {0.3, "0"},      {-0.4, "0"},
                        {6.5, "+7"},   {kInf, "+inf"},   {-kInf, "-inf"}, {1234.0, "+1234"}};
  for (const Case& c : cases) EXPECT_EQ(FormatElo(c.elo), c.text) << c.elo;

  EXPECT_EQ(FormatEloInterval(EloInterval{-14.2, 27.0, false}), "[-14, +27]");
  // An infinite end prints as the Elo cells print it.
  EXPECT_EQ(FormatEloInterval(EloInterval{92.4, kInf, false}), "[+92, +inf]");

  // An Elo and its interval, as every table and verdict shows them: an
  // unbounded Elo in one notation, with its reason in words.
  struct Cell {
    std::optional<double> elo;
    std::optional<EloInterval> interval;
    const char* unit;
    const char* text;
  };
  // A single-point infinite interval gives way to its reason, while a finite single point still
  // prints as [0, 0]; an Elo with no interval prints "[too few pairs]", and no Elo prints a dash
  // alone. The unit goes between the Elo and its interval.
  const Cell cells[] = {
      {72.4, EloInterval{43.0, 110.2, false}, "", "+72 [+43, +110]"},
      {72.4, EloInterval{43.0, 110.2, false}, "Elo", "+72 Elo [+43, +110]"},
      {708.0, EloInterval{514.0, kInf, false}, "Elo", "+708 Elo [+514, +inf]"},
      {kInf, EloInterval{kInf, kInf, true}, "", "+inf (every game won)"},
      {kInf, EloInterval{kInf, kInf, true}, "Elo", "+inf Elo (every game won)"},
      {-kInf, EloInterval{-kInf, -kInf, true}, "", "-inf (every game lost)"},
      {-kInf, std::nullopt, "", "-inf (every game lost)"},
      {0.0, EloInterval{0.0, 0.0, true}, "", "0 [0, 0]"},
      {35.0, std::nullopt, "", "+35 [too few pairs]"},
      {std::nullopt, std::nullopt, "", "\u2014"},
  };
  for (const Cell& c : cells)
    EXPECT_EQ(FormatEloWithInterval(c.elo, c.interval, c.unit), c.text) << c.text;

  // JSON has no infinity: an unbounded Elo is written as the tables write it.
  EXPECT_EQ(EloJson(kInf), "+inf");
  EXPECT_EQ(EloJson(-kInf), "-inf");
  EXPECT_TRUE(EloJson(std::nullopt).is_null());
  // NaN, like a missing Elo, becomes null.
  EXPECT_TRUE(EloJson(std::nan("")).is_null());
  // Finite values stay numbers, unchanged.
  EXPECT_EQ(EloJson(147.19071411783776).get<double>(), 147.19071411783776);
  EXPECT_TRUE(EloIntervalJson(std::nullopt).is_null());
  EXPECT_EQ(EloIntervalJson(EloInterval{92.5, kInf, false}),
            nlohmann::json::parse(R"({"lower": 92.5, "upper": "+inf", "single_point": false})"));
  // Every value survives a round trip through text.
  EXPECT_EQ(nlohmann::json::parse(EloIntervalJson(EloInterval{-kInf, kInf, false}).dump()),
            nlohmann::json::parse(R"({"lower": "-inf", "upper": "+inf", "single_point": false})"));

  // The counts that decided H1 above, now at the default error probabilities; the upper bound of
  // 2.944 matches the 0.05 bounds.
  const nlohmann::json sprt = SprtJson(Sprt(Pairs({1, 5, 30, 40, 24}), SprtParameters{0, 50}));
  EXPECT_EQ(sprt["decision"], "H1");
  EXPECT_NEAR(sprt["llr"].get<double>(), 12.48082055015695, 1e-7);
  EXPECT_NEAR(sprt["upper_bound"].get<double>(), 2.9444389791664403, 1e-12);
  EXPECT_EQ(std::string(DecisionName(SprtDecision::kH0)), "H0");
  // No decision has its own name rather than an empty string.
  EXPECT_EQ(std::string(DecisionName(SprtDecision::kNone)), "none");
}

}  // namespace
}  // namespace tournament::stats
