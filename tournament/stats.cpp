/*
 * Computes the statistics behind the standings: win, draw and loss counts, pentanomial counts of
 * game pairs, the score and its Elo, 95% intervals built from the pair scores, the likelihood of
 * superiority, normalized Elo, margin summaries and a sequential probability ratio test (SPRT) on
 * the pair counts, then formats them as text and JSON. Summarize draws each figure from one
 * Counts. The per-game figures (score, Elo, draw ratio) come from the Wdl. The interval, LOS and
 * normalized Elo all go through PairScoreInterval on the pentanomial. Sprt needs parameters that
 * CheckSprtParameters has already accepted.
 */
#include "tournament/stats.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

namespace tournament::stats {

namespace {

constexpr double kZ95 = 1.96;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The SPRT's stand-in for an empty pentanomial bin, so that no p^_k is 0.
constexpr double kEmptyBinCount = 0.001;
// SolveTheta's bisection stops once its bracket is narrower than this.
constexpr double kThetaTolerance = 1e-10;
// Complete pairs before the SPRT may decide: with hypotheses far apart
// (beyond about 500 Elo each side) one pair's LLR alone could cross a bound.
constexpr int64_t kLeastPairsToDecide = 2;

// Sum_k p_k (a_k - s) / (1 + theta (a_k - s)): strictly decreasing in theta
// on (-1/(1 - s), 1/s), from +inf to -inf when p_0 and p_4 are positive.
double MeanShiftResidual(const std::array<double, 5>& p, double s, double theta) {
  // The residual is decreasing in theta, so its single root is the theta at which the reweighted
  // distribution has mean s.
  double sum = 0.0;
  for (size_t k = 0; k < p.size(); ++k) {
    const double d = kPairScores[k] - s;
    sum += p[k] * d / (1.0 + theta * d);
  }
  return sum;
}

// The theta of the maximum-likelihood distribution with mean s.
double SolveTheta(const std::array<double, 5>& p, double s) {
  assert(s > 0.0 && s < 1.0);
  double lo = -1.0 / (1.0 - s);
  double hi = 1.0 / s;
  // Both ends are poles; the midpoint never reaches them.
  while (hi - lo > kThetaTolerance) {
    const double mid = 0.5 * (lo + hi);
    if (mid <= lo || mid >= hi) break;  // the interval cannot shrink further
    // A positive residual means the root lies above mid, so the lower end moves up; otherwise the
    // upper end moves down.
    if (MeanShiftResidual(p, s, mid) > 0.0)
      lo = mid;
    else
      hi = mid;
  }
  return 0.5 * (lo + hi);
}

std::string SignedWhole(double value) {
  // Rounds half away from zero: 190.8 gives "+191", -2.6 gives "-3", and -0.4 gives "0" with no
  // sign.
  const long long whole = std::llround(value);
  if (whole == 0) return "0";
  return (whole > 0 ? "+" : "") + std::to_string(whole);
}

}  // namespace

void Wdl::Add(Outcome outcome) {
  switch (outcome) {
    case Outcome::kWin:
      ++wins;
      break;
    case Outcome::kDraw:
      ++draws;
      break;
    case Outcome::kLoss:
      ++losses;
      break;
  }
}

int64_t Pentanomial::Pairs() const {
  int64_t n = 0;
  for (const int64_t c : counts) n += c;
  return n;
}

int PairIndex(Outcome first, Outcome second) {
  // Adding the two outcome values puts a pair scored one way and the same pair scored the other
  // way, such as a win then a loss or a loss then a win, in the same bin.
  return static_cast<int>(first) + static_cast<int>(second);
}

void Pentanomial::Add(Outcome first, Outcome second) { ++counts[PairIndex(first, second)]; }

std::optional<double> Score(const Wdl& wdl) {
  assert(wdl.wins >= 0 && wdl.draws >= 0 && wdl.losses >= 0);
  const int64_t n = wdl.Games();
  if (n == 0) return std::nullopt;
  // For example, 3 wins, 2 draws and 1 loss give (3 + 1) / 6, about 0.667.
  return (static_cast<double>(wdl.wins) + 0.5 * static_cast<double>(wdl.draws)) /
         static_cast<double>(n);
}

double Elo(double s) {
  assert(!std::isnan(s));
  // A score of 0 or 1 has an unbounded logistic Elo, so it maps to an infinity instead of reaching
  // log10 of infinity or of 0.
  if (s <= 0.0) return -kInfinity;
  if (s >= 1.0) return kInfinity;
  // For example, s = 0.75 gives 1/s - 1 = 1/3 and -400 * log10(1/3), about +191.
  return -400.0 * std::log10(1.0 / s - 1.0);
}

double LogisticScore(double elo) { return 1.0 / (1.0 + std::pow(10.0, -elo / 400.0)); }

std::optional<ScoreInterval> PairScoreInterval(const Pentanomial& pairs) {
  // Step 1. The mean pair score over the complete pairs.
  const int64_t n = pairs.Pairs();
  // One pair would make the n - 1 divisor 0, so at least two complete pairs are needed for an
  // interval.
  if (n < 2) return std::nullopt;
  double sum = 0.0;
  for (size_t k = 0; k < kPairScores.size(); ++k) {
    assert(pairs.counts[k] >= 0);
    sum += static_cast<double>(pairs.counts[k]) * kPairScores[k];
  }
  const double nd = static_cast<double>(n);
  const double m = sum / nd;

  // Step 2. The sample variance, divisor n - 1. When all pairs share one
  // score, m equals it exactly (the scores are dyadic) and v is exactly 0.
  double squares = 0.0;
  for (size_t k = 0; k < kPairScores.size(); ++k) {
    const double d = kPairScores[k] - m;
    squares += static_cast<double>(pairs.counts[k]) * d * d;
  }
  const double v = squares / (nd - 1.0);

  // Step 3. The interval of the mean.
  const double half = kZ95 * std::sqrt(v / nd);
  // single_point marks a zero-width interval, which LOS and normalized Elo treat separately
  // because there is no spread to divide by.
  return ScoreInterval{m, m - half, m + half, v == 0.0};
}

std::optional<EloInterval> EloInterval95(const Pentanomial& pairs) {
  const std::optional<ScoreInterval> s = PairScoreInterval(pairs);
  if (!s) return std::nullopt;
  return EloInterval{Elo(s->lower), Elo(s->upper), s->single_point};
}

std::optional<double> PairLikelihoodOfSuperiority(const Pentanomial& pairs) {
  const std::optional<ScoreInterval> s = PairScoreInterval(pairs);
  if (!s) return std::nullopt;
  // With no spread, the mean alone decides: above half gives 1, below half gives 0, and exactly
  // half gives 0.5.
  if (s->single_point) return s->mean > 0.5 ? 1.0 : (s->mean < 0.5 ? 0.0 : 0.5);
  // The standard error is recovered from the interval's half width, which is 1.96 standard errors.
  const double standard_error = (s->upper - s->mean) / kZ95;
  const double z = (s->mean - 0.5) / standard_error;
  return 0.5 * std::erfc(-z / std::sqrt(2.0));  // Phi(z)
}

std::optional<double> NormalizedElo(const Pentanomial& pairs) {
  const std::optional<ScoreInterval> s = PairScoreInterval(pairs);
  // A single-point interval has sd 0, which would divide by zero below.
  if (!s || s->single_point) return std::nullopt;
  // sqrt(v) from the interval's half width: 1.96 * sqrt(v / n).
  const double sd = (s->upper - s->mean) / kZ95 * std::sqrt(static_cast<double>(pairs.Pairs()));
  return (s->mean - 0.5) / (std::sqrt(2.0) * sd) * 800.0 / std::log(10.0);
}

std::optional<double> DrawRatio(const Wdl& wdl) {
  const int64_t n = wdl.Games();
  if (n == 0) return std::nullopt;
  return static_cast<double>(wdl.draws) / static_cast<double>(n);
}

void MarginSums::Add(double margin) {
  sum += margin;
  sum_of_squares += margin * margin;
  ++games;
}

std::optional<MarginSummary> SummarizeMargins(const MarginSums& sums) {
  // No games gives nothing. One game gives a mean with no bounds, because the n - 1 divisor needs
  // two games.
  if (sums.games <= 0) return std::nullopt;
  const double n = static_cast<double>(sums.games);
  MarginSummary summary;
  summary.mean = sums.sum / n;
  if (sums.games < 2) return summary;
  // Sum of squared deviations; rounding may leave it a hair below 0.
  const double squares = std::max(0.0, sums.sum_of_squares - sums.sum * summary.mean);
  const double sd = std::sqrt(squares / (n - 1.0));
  const double half = kZ95 * sd / std::sqrt(n);
  summary.lower = summary.mean - half;
  summary.upper = summary.mean + half;
  return summary;
}

std::optional<MarginSummary> SummarizeMargins(std::span<const double> margins) {
  MarginSums sums;
  for (const double x : margins) sums.Add(x);
  return SummarizeMargins(sums);
}

std::optional<std::string> CheckSprtParameters(const SprtParameters& p) {
  if (!std::isfinite(p.elo0) || !std::isfinite(p.elo1)) return "elo0 and elo1 must be finite";
  // Written as a negated comparison, so that NaN also fails this check. The same holds for alpha
  // and beta below.
  if (!(p.elo1 > p.elo0)) return "elo1 must be greater than elo0";
  for (const double elo : {p.elo0, p.elo1}) {
    const double s = LogisticScore(elo);
    // SolveTheta requires 0 < s < 1, so an Elo whose logistic score rounds to exactly 0 or 1 is
    // refused here.
    if (!(s > 0.0 && s < 1.0)) return "elo0 and elo1 must be between -6000 and 6000";
  }
  if (!(p.alpha > 0.0 && p.alpha < 0.5)) return "alpha must be between 0 and 0.5";
  if (!(p.beta > 0.0 && p.beta < 0.5)) return "beta must be between 0 and 0.5";
  return std::nullopt;
}

double LogLikelihoodRatio(const Pentanomial& pairs, double elo0, double elo1) {
  // Step 1. The counts, an empty bin taken as 0.001, and their frequencies.
  std::array<double, 5> c{};
  double total = 0.0;
  for (size_t k = 0; k < c.size(); ++k) {
    assert(pairs.counts[k] >= 0);
    c[k] = pairs.counts[k] == 0 ? kEmptyBinCount : static_cast<double>(pairs.counts[k]);
    total += c[k];
  }
  std::array<double, 5> p{};
  for (size_t k = 0; k < c.size(); ++k) p[k] = c[k] / total;

  // Step 2. The maximum-likelihood distributions with means s0 and s1.
  const double s0 = LogisticScore(elo0);
  const double s1 = LogisticScore(elo1);
  const double theta0 = SolveTheta(p, s0);
  const double theta1 = SolveTheta(p, s1);

  // Step 3. ln(p_k(s1) / p_k(s0)) = ln(1 + theta0 (a_k - s0)) - ln(1 + theta1 (a_k - s1)).
  double llr = 0.0;
  for (size_t k = 0; k < p.size(); ++k) {
    const double d0 = 1.0 + theta0 * (kPairScores[k] - s0);
    const double d1 = 1.0 + theta1 * (kPairScores[k] - s1);
    assert(d0 > 0.0 && d1 > 0.0);
    llr += p[k] * (std::log(d0) - std::log(d1));
  }
  return total * llr;
}

SprtResult Sprt(const Pentanomial& pairs, const SprtParameters& parameters) {
  assert(!CheckSprtParameters(parameters));
  SprtResult result;
  result.parameters = parameters;
  result.llr = LogLikelihoodRatio(pairs, parameters.elo0, parameters.elo1);
  // These are Wald's bounds. With alpha = beta = 0.05 they are ln(0.05 / 0.95), about -2.944, and
  // +2.944.
  result.lower_bound = std::log(parameters.beta / (1.0 - parameters.alpha));
  result.upper_bound = std::log((1.0 - parameters.beta) / parameters.alpha);
  if (pairs.Pairs() < kLeastPairsToDecide) return result;  // one pair never decides
  if (result.llr <= result.lower_bound)
    result.decision = SprtDecision::kH0;
  else if (result.llr >= result.upper_bound)
    result.decision = SprtDecision::kH1;
  return result;
}

const char* DecisionName(SprtDecision decision) {
  switch (decision) {
    case SprtDecision::kH0:
      return "H0";
    case SprtDecision::kH1:
      return "H1";
    case SprtDecision::kNone:
      break;
  }
  // kNone, and any value the switch does not name, report "none".
  return "none";
}

Summary Summarize(const Counts& counts) {
  Summary summary;
  summary.games = counts.wdl.Games();
  summary.score = Score(counts.wdl);
  // Elo exists whenever there is a game, but the interval, LOS and normalized Elo below need two
  // complete pairs, so a summary can have an Elo without them.
  if (summary.score) summary.elo = Elo(*summary.score);
  summary.interval = EloInterval95(counts.pairs);
  summary.los = PairLikelihoodOfSuperiority(counts.pairs);
  summary.normalized_elo = NormalizedElo(counts.pairs);
  summary.draw_ratio = DrawRatio(counts.wdl);
  summary.margin = SummarizeMargins(counts.pair_margins);
  return summary;
}

std::string Verdict(const std::string& first, const std::string& second, const Summary& summary) {
  if (!summary.interval || !summary.elo || !summary.los) return "too few pairs to tell";
  const auto figures = [&](double sign) {
    const EloInterval& i = *summary.interval;
    // When the second player is the stronger, the Elo and its interval are negated, with the
    // bounds swapped, so the figures read from that player's side.
    const EloInterval seen = sign > 0 ? i : EloInterval{-i.upper, -i.lower, i.single_point};
    char los[32];
    std::snprintf(los, sizeof los, "%.1f%%",
                  100.0 * (sign > 0 ? *summary.los : 1.0 - *summary.los));
    return FormatEloWithInterval(sign * *summary.elo, seen, "Elo") + ", LOS " + los;
  };
  // Strength is claimed only when the whole 95% interval lies on one side of 0.
  if (summary.interval->lower > 0.0) return first + " is stronger: " + figures(1.0);
  if (summary.interval->upper < 0.0) return second + " is stronger: " + figures(-1.0);
  return "no difference shown: " + first + " " + figures(1.0);
}

std::string FormatSprtParameters(const SprtParameters& p) {
  char text[160];
  std::snprintf(text, sizeof text, "elo0=%g, elo1=%g, alpha %g, beta %g", p.elo0, p.elo1, p.alpha,
                p.beta);
  return text;
}

std::string FormatElo(double elo) {
  assert(!std::isnan(elo));
  if (std::isinf(elo)) return elo > 0 ? "+inf" : "-inf";
  return SignedWhole(elo);
}

std::string FormatEloInterval(const EloInterval& interval) {
  return "[" + FormatElo(interval.lower) + ", " + FormatElo(interval.upper) + "]";
}

std::string FormatEloWithInterval(std::optional<double> elo,
                                  const std::optional<EloInterval>& interval,
                                  const std::string& unit) {
  // An em dash stands for an Elo that cannot be computed, that is, when there are no games.
  if (!elo) return "\u2014";
  const std::string number = FormatElo(*elo) + (unit.empty() ? "" : " " + unit);
  // Only a score of 0 or 1, every game lost or won, has an unbounded Elo.
  if (std::isinf(*elo)) return number + (*elo > 0 ? " (every game won)" : " (every game lost)");
  if (!interval) return number + " [too few pairs]";
  return number + " " + FormatEloInterval(*interval);
}

nlohmann::json EloJson(std::optional<double> elo) {
  if (!elo || std::isnan(*elo)) return nullptr;
  // JSON has no infinity, so an unbounded Elo is written as the string "+inf" or "-inf", and NaN
  // is written as null.
  if (std::isinf(*elo)) return FormatElo(*elo);
  return *elo;
}

nlohmann::json EloIntervalJson(const std::optional<EloInterval>& interval) {
  if (!interval) return nullptr;
  return {{"lower", EloJson(interval->lower)},
          {"upper", EloJson(interval->upper)},
          {"single_point", interval->single_point}};
}

nlohmann::json SprtJson(const SprtResult& result) {
  return {{"elo0", result.parameters.elo0},
          {"elo1", result.parameters.elo1},
          {"alpha", result.parameters.alpha},
          {"beta", result.parameters.beta},
          {"llr", result.llr},
          {"lower_bound", result.lower_bound},
          {"upper_bound", result.upper_bound},
          {"decision", DecisionName(result.decision)},
          {"in_order", result.in_order}};
}

}  // namespace tournament::stats
