// The statistics of a tournament, as pure functions of counts: the score and
// its Elo difference, the 95% interval from paired games, the likelihood of
// superiority, the draw ratio, the points margin, and the generalized
// sequential probability ratio test on the pentanomial model. Each is written
// so that anyone can recompute it from the counts in a results file.
//
// Everything is seen from one side, "the player": a win is its win.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>

namespace tournament::stats {

enum class Outcome { kLoss = 0, kDraw = 1, kWin = 2 };

// Wins, draws and losses of one player over N = W + D + L games.
struct Wdl {
  int64_t wins = 0;
  int64_t draws = 0;
  int64_t losses = 0;

  int64_t Games() const { return wins + draws + losses; }
  void Add(Outcome outcome);
};

// The pair scores a_k, k = 0..4: a pair's score is the mean of the scores
// (0, 1/2 or 1) of its two games.
inline constexpr std::array<double, 5> kPairScores = {0.0, 0.25, 0.5, 0.75, 1.0};

// Counts c_k of complete pairs whose score is kPairScores[k].
struct Pentanomial {
  std::array<int64_t, 5> counts{};

  int64_t Pairs() const;
  void Add(Outcome first, Outcome second);
};

// The index k of a pair with these two games: twice its pair score.
int PairIndex(Outcome first, Outcome second);

// s = (W + D/2) / N; undefined without a game.
std::optional<double> Score(const Wdl& wdl);

// Elo(s) = -400 * log10(1/s - 1), the logistic Elo difference of a score.
// Any s <= 0 gives -infinity and any s >= 1 +infinity (interval ends may lie
// beyond [0, 1]). s must not be NaN.
double Elo(double s);

// The score that an Elo difference predicts: 1 / (1 + 10^(-elo/400)).
double LogisticScore(double elo);

// The 95% interval of the mean pair score: m -+ 1.96 * sqrt(v / n), with m
// the mean and v the sample variance (divisor n - 1) of the n complete pairs'
// scores. The ends may lie outside [0, 1].
struct ScoreInterval {
  double mean = 0.0;
  double lower = 0.0;
  double upper = 0.0;
  bool single_point = false;  // v = 0: every pair had the same score
};

// Undefined with fewer than two complete pairs.
std::optional<ScoreInterval> PairScoreInterval(const Pentanomial& pairs);

// The same interval mapped through Elo: its ends may be -inf or +inf.
struct EloInterval {
  double lower = 0.0;
  double upper = 0.0;
  bool single_point = false;
};

std::optional<EloInterval> EloInterval95(const Pentanomial& pairs);

// LOS, the likelihood of superiority, from the complete pairs: Phi((m - 1/2)
// / sqrt(v / n)), Phi the standard normal distribution function, with m, v
// and n as in PairScoreInterval (so LOS > 97.5% exactly when the interval
// lies above 1/2). With v = 0: 1, 0 or 1/2 as m is above, below or at 1/2.
// Undefined with fewer than two complete pairs.
std::optional<double> PairLikelihoodOfSuperiority(const Pentanomial& pairs);

// Normalised Elo: (m - 1/2) / (sqrt(2) * sqrt(v)) * 800 / ln 10, the score's
// distance from even in the pairs' own spread (so it does not grow with the
// number of games, as a test's power does). Undefined with fewer than two
// complete pairs or v = 0.
std::optional<double> NormalizedElo(const Pentanomial& pairs);

// D / N; undefined without a game.
std::optional<double> DrawRatio(const Wdl& wdl);

// Per-game points margins x (the player's points minus the opponent's), as
// the sums that a running table keeps.
struct MarginSums {
  double sum = 0.0;             // sum of x
  double sum_of_squares = 0.0;  // sum of x^2
  int64_t games = 0;            // n

  void Add(double margin);
};

// The mean margin and its 95% interval, mean -+ 1.96 * sd / sqrt(n), with sd
// the sample standard deviation (divisor n - 1).
struct MarginSummary {
  double mean = 0.0;
  std::optional<double> lower;  // both undefined with fewer than two games
  std::optional<double> upper;
};

// Undefined without a game.
std::optional<MarginSummary> SummarizeMargins(const MarginSums& sums);
std::optional<MarginSummary> SummarizeMargins(std::span<const double> margins);

// The generalized SPRT of H0: Elo = elo0 against H1: Elo = elo1 (logistic
// Elo) on the pentanomial counts, with error probabilities alpha and beta.
struct SprtParameters {
  double elo0 = 0.0;
  double elo1 = 0.0;
  double alpha = 0.05;
  double beta = 0.05;
};

// Why a set of parameters cannot be tested (elo1 <= elo0, alpha or beta
// outside (0, 0.5), an Elo that is not finite or whose score rounds to 0 or
// 1), or nothing when they can.
std::optional<std::string> CheckSprtParameters(const SprtParameters& parameters);

enum class SprtDecision { kNone, kH0, kH1 };

struct SprtResult {
  SprtParameters parameters;
  // False for the LLR of games in no order (a merge of runs): where a run in
  // order would have stopped is unknown, and it decides nothing.
  bool in_order = true;
  double llr = 0.0;
  double lower_bound = 0.0;  // ln(beta / (1 - alpha)): H0 accepted at or below
  double upper_bound = 0.0;  // ln((1 - beta) / alpha): H1 accepted at or above
  SprtDecision decision = SprtDecision::kNone;
};

// LLR = T * sum_k p^_k * ln(p_k(s1) / p_k(s0)), with s0 and s1 the logistic
// scores of elo0 and elo1, c_k the counts (a count of 0 taken as 0.001),
// T = sum c_k, p^_k = c_k / T, and p_k(s) = p^_k / (1 + theta * (a_k - s)) the
// maximum-likelihood distribution with mean s: theta is the root in
// (-1/(1 - s), 1/s) of sum_k p^_k (a_k - s) / (1 + theta (a_k - s)) = 0,
// found by bisection to 1e-10. Needs 0 < s0, s1 < 1.
double LogLikelihoodRatio(const Pentanomial& pairs, double elo0, double elo1);

// The LLR, both bounds and the decision. The parameters must pass
// CheckSprtParameters.
SprtResult Sprt(const Pentanomial& pairs, const SprtParameters& parameters);

// "H0", "H1" or "none".
const char* DecisionName(SprtDecision decision);

// Everything a table row shows, from the counts of one player (or pairing).
// W-D-L, the score and the draws count every game; the interval, LOS,
// normalised Elo and the margin come from the complete pairs, whose two games
// share their errors.
struct Counts {
  Wdl wdl;                  // every finished game, paired or not
  Pentanomial pairs;        // complete pairs only
  MarginSums pair_margins;  // a complete pair's mean margin of its two games
};

struct Summary {
  int64_t games = 0;
  std::optional<double> score;
  std::optional<double> elo;  // Elo(score): may be -inf or +inf
  std::optional<EloInterval> interval;
  std::optional<double> los;
  std::optional<double> normalized_elo;
  std::optional<double> draw_ratio;
  std::optional<MarginSummary> margin;
};

Summary Summarize(const Counts& counts);

// One line on a pairing, from the first player's summary: "FIRST is
// stronger: +76 Elo [+43, +110], LOS 99.9%" when the interval lies above 0
// (SECOND's figures when below), else "no difference shown: ..."; "too few
// pairs" without an interval.
std::string Verdict(const std::string& first, const std::string& second, const Summary& summary);

// "elo0=0, elo1=50, alpha 0.05, beta 0.05".
std::string FormatSprtParameters(const SprtParameters& parameters);

// Table cells. An Elo difference is rounded to a whole number and shown with
// its sign ("+72", "-262", "0"); an unbounded one as "+inf" or "-inf", the
// one notation of an unbounded Elo in every table, verdict and page.
std::string FormatElo(double elo);

// "[-14, +27]", an unbounded end as "+inf" or "-inf" ("[+92, +inf]").
// Undefined intervals have no text: see FormatEloWithInterval.
std::string FormatEloInterval(const EloInterval& interval);

// An Elo difference and its interval, as every table and verdict shows them:
// "+72 [+43, +110]", with `unit` after the number ("+72 Elo [+43, +110]");
// an unbounded difference in words, "+inf (every game won)" or "-inf (every
// game lost)", without its interval (which then says nothing more); an
// interval of no spread as its two equal ends ("0 [0, 0]"); without an
// interval "+72 [too few pairs]"; an em dash without a game.
std::string FormatEloWithInterval(std::optional<double> elo,
                                  const std::optional<EloInterval>& interval,
                                  const std::string& unit = "");

// JSON has no infinity: an unbounded Elo is the text "+inf" or "-inf" (as the
// tables write it), an undefined one (or NaN) null, and any other value the
// number itself, unrounded.
nlohmann::json EloJson(std::optional<double> elo);

// {"lower": ..., "upper": ..., "single_point": ...} (each end as EloJson), or
// null when undefined.
nlohmann::json EloIntervalJson(const std::optional<EloInterval>& interval);

// {"llr": ..., "lower_bound": ..., "upper_bound": ..., "decision": "H0"|"H1"|"none"}.
nlohmann::json SprtJson(const SprtResult& result);

}  // namespace tournament::stats
