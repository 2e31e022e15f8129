#include "tournament/ratings.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <random>
#include <stdexcept>
#include <utility>

namespace tournament::ratings {
namespace {

// Natural-log strengths to Elo: 400 / ln 10.
const double kEloPerNatural = 400.0 / std::log(10.0);
constexpr int kMaxIterations = 200;

// The games of two players in one seating, as weights: how many the team
// with the hammer won, the other won, and drawn. Virtual games have no
// hammer (then `hammer` and `other` are only the order of the two).
struct GroupKey {
  int hammer = 0;
  int other = 0;
  bool is_virtual = false;
  auto operator<=>(const GroupKey&) const = default;
};
struct Weights {
  double hammer_wins = 0.0;
  double other_wins = 0.0;
  double draws = 0.0;
  double Total() const { return hammer_wins + other_wins + draws; }
};
using Tally = std::map<GroupKey, Weights>;

void AddPair(Tally& tally, const RatedPair& pair) {
  for (const RatedGame& game : pair.games) {
    Weights& w = tally[{game.hammer, game.other, false}];
    (game.for_hammer == tournament::stats::Outcome::kWin    ? w.hammer_wins
     : game.for_hammer == tournament::stats::Outcome::kLoss ? w.other_wins
                                                            : w.draws) += 1.0;
  }
}

// Every pairing that met gets the prior's games, half won by each side. (Virtual
// draws would not do: a rating running away with a draw parameter growing
// beside it explains them as well as ever.)
void AddVirtualGames(Tally& tally, double virtual_games) {
  std::map<std::pair<int, int>, bool> met;
  for (const auto& [key, weights] : tally)
    if (!key.is_virtual && weights.Total() > 0.0)
      met[{std::min(key.hammer, key.other), std::max(key.hammer, key.other)}] = true;
  for (const auto& [players, unused] : met) {
    Weights& w = tally[{players.first, players.second, true}];
    w.hammer_wins += virtual_games / 2.0;
    w.other_wins += virtual_games / 2.0;
  }
}

// The parameters: one natural-log strength a player but the anchor, the
// hammer's, and the log of nu (when there are draws to fit it from).
struct Layout {
  int players = 0;
  int anchor = 0;
  bool fit_draws = true;
  double hammer_prior = 0.0;  // virtual games for the hammer's worth
  int Size() const { return players - 1 + 1 + (fit_draws ? 1 : 0); }
  int Player(int p) const { return p == anchor ? -1 : (p < anchor ? p : p - 1); }
  int Hammer() const { return players - 1; }
  int Draw() const { return fit_draws ? players : -1; }
};

struct Derivatives {
  double log_likelihood = 0.0;
  std::vector<double> gradient;
  std::vector<double> hessian;  // row-major, Size() x Size()
};

double Parameter(const std::vector<double>& x, int index) {
  return index < 0 ? 0.0 : x[static_cast<size_t>(index)];
}

// The outcomes' features in (a, b, d): the other wins, the hammer wins, a draw.
constexpr std::array<std::array<double, 3>, 3> kFeature = {
    {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.5, 0.5, 1.0}}};

// One group's gradient and Hessian in (a, b, d), added through the
// parameters that a, b and d move.
void AddGroupDerivatives(const GroupKey& key, const std::array<double, 3>& counts,
                         const std::array<double, 3>& p, const Layout& layout, Derivatives& out) {
  const double total = counts[0] + counts[1] + counts[2];
  std::array<double, 3> mean{}, g{};
  for (int k = 0; k < 3; ++k)
    for (int u = 0; u < 3; ++u) {
      mean[u] += p[k] * kFeature[k][u];
      g[u] += counts[k] * kFeature[k][u];
    }
  std::array<std::array<double, 3>, 3> h{};
  for (int u = 0; u < 3; ++u) {
    g[u] -= total * mean[u];
    for (int v = 0; v < 3; ++v) {
      double second = 0.0;
      for (int k = 0; k < 3; ++k) second += p[k] * kFeature[k][u] * kFeature[k][v];
      h[u][v] = -total * (second - mean[u] * mean[v]);
    }
  }
  // Which parameters each of a, b and d moves (-1: none).
  const std::array<std::array<int, 2>, 3> moves = {
      {{layout.Player(key.other), -1},
       {layout.Player(key.hammer), key.is_virtual ? -1 : layout.Hammer()},
       {layout.Draw(), -1}}};
  const size_t n = static_cast<size_t>(layout.Size());
  for (int u = 0; u < 3; ++u)
    for (const int i : moves[u]) {
      if (i < 0) continue;
      out.gradient[static_cast<size_t>(i)] += g[u];
      for (int v = 0; v < 3; ++v)
        for (const int j : moves[v])
          if (j >= 0) out.hessian[static_cast<size_t>(i) * n + static_cast<size_t>(j)] += h[u][v];
    }
}

// The log-likelihood at `x` and, with `derivatives`, its gradient and
// Hessian. Each group's outcomes are a softmax over three logits that are
// linear in (a, b, d): a the other's strength, b the hammer team's (with the
// hammer's advantage unless virtual), d = log nu; so the Hessian in (a, b, d)
// is minus the count times the outcomes' covariance there.
Derivatives Evaluate(const Tally& tally, const Layout& layout, const std::vector<double>& x,
                     bool derivatives) {
  const int n = layout.Size();
  Derivatives out;
  if (derivatives) {
    out.gradient.assign(static_cast<size_t>(n), 0.0);
    out.hessian.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  }
  const double d = layout.fit_draws ? Parameter(x, layout.Draw()) : 0.0;
  for (const auto& [key, w] : tally) {
    if (w.Total() <= 0.0) continue;
    const double a = Parameter(x, layout.Player(key.other));
    const double b = Parameter(x, layout.Player(key.hammer)) +
                     (key.is_virtual ? 0.0 : Parameter(x, layout.Hammer()));
    const std::array<double, 3> counts = {w.other_wins, w.hammer_wins, w.draws};
    const std::array<double, 3> logit = {
        a, b, layout.fit_draws ? d + 0.5 * (a + b) : -std::numeric_limits<double>::infinity()};
    const double top = std::max({logit[0], logit[1], logit[2]});
    double z = 0.0;
    std::array<double, 3> p{};
    for (int k = 0; k < 3; ++k) z += p[k] = std::exp(logit[k] - top);
    for (double& pk : p) pk /= z;
    const double log_z = top + std::log(z);
    for (int k = 0; k < 3; ++k)
      if (counts[k] > 0.0) out.log_likelihood += counts[k] * (logit[k] - log_z);
    if (derivatives) AddGroupDerivatives(key, counts, p, layout, out);
  }
  // The hammer's prior: virtual games between equals, half won by the side
  // with the hammer, so that a hammer that wins every game (a suite's
  // situations can make it so) still has a finite worth.
  const double h = Parameter(x, layout.Hammer());
  const double s = 1.0 / (1.0 + std::exp(-h));
  out.log_likelihood += layout.hammer_prior / 2.0 * (std::log(s) + std::log1p(-s));
  if (derivatives) {
    const size_t i = static_cast<size_t>(layout.Hammer());
    out.gradient[i] += layout.hammer_prior * (0.5 - s);
    out.hessian[i * static_cast<size_t>(n) + i] -= layout.hammer_prior * s * (1.0 - s);
  }
  return out;
}

// Solves (-H) step = g by Cholesky; -H is positive definite when every
// player is joined to the anchor and the prior's games are there.
std::vector<double> NewtonStep(const Derivatives& at, int n) {
  std::vector<double> l(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  const auto idx = [n](int i, int j) {
    return static_cast<size_t>(i) * static_cast<size_t>(n) + static_cast<size_t>(j);
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double sum = -at.hessian[idx(i, j)];
      for (int k = 0; k < j; ++k) sum -= l[idx(i, k)] * l[idx(j, k)];
      if (i == j) {
        if (!(sum > 0.0)) throw std::runtime_error("the ratings' model has no single best fit");
        l[idx(i, i)] = std::sqrt(sum);
      } else {
        l[idx(i, j)] = sum / l[idx(j, j)];
      }
    }
  std::vector<double> step(at.gradient);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < i; ++k)
      step[static_cast<size_t>(i)] -= l[idx(i, k)] * step[static_cast<size_t>(k)];
    step[static_cast<size_t>(i)] /= l[idx(i, i)];
  }
  for (int i = n - 1; i >= 0; --i) {
    for (int k = i + 1; k < n; ++k)
      step[static_cast<size_t>(i)] -= l[idx(k, i)] * step[static_cast<size_t>(k)];
    step[static_cast<size_t>(i)] /= l[idx(i, i)];
  }
  return step;
}

// The fit of a tally that holds the prior's games, from `x` (or zeros).
Fit FitTally(const Tally& tally, const Layout& layout, std::vector<double> x) {
  const int n = layout.Size();
  // Step 1. Start: equal players, no hammer, nu from the share of draws.
  if (x.empty()) {
    x.assign(static_cast<size_t>(n), 0.0);
    if (layout.fit_draws) {
      double draws = 0.0, total = 0.0;
      for (const auto& [key, w] : tally) draws += w.draws, total += w.Total();
      const double share = std::clamp(draws / total, 1e-6, 1.0 - 1e-6);
      x[static_cast<size_t>(layout.Draw())] = std::log(2.0 * share / (1.0 - share));
    }
  }
  // Step 2. Newton's method, each step halved until the likelihood does not
  // fall: the log-likelihood is concave, so this converges.
  Fit fit;
  for (; fit.iterations < kMaxIterations; ++fit.iterations) {
    const Derivatives at = Evaluate(tally, layout, x, true);
    const std::vector<double> step = NewtonStep(at, n);
    double scale = 1.0, largest = 0.0;
    std::vector<double> next(x.size());
    for (int halvings = 0; halvings < 40; ++halvings, scale /= 2.0) {
      for (size_t i = 0; i < x.size(); ++i) next[i] = x[i] + scale * step[i];
      if (Evaluate(tally, layout, next, false).log_likelihood >= at.log_likelihood - 1e-12) break;
    }
    for (size_t i = 0; i < x.size(); ++i) largest = std::max(largest, std::abs(next[i] - x[i]));
    x = next;
    if (largest < kConvergedStep) break;
  }
  // Step 3. Elo's scale.
  fit.elo.assign(static_cast<size_t>(layout.players), 0.0);
  for (int p = 0; p < layout.players; ++p)
    fit.elo[static_cast<size_t>(p)] = kEloPerNatural * Parameter(x, layout.Player(p));
  fit.hammer_elo = kEloPerNatural * x[static_cast<size_t>(layout.Hammer())];
  fit.draw_nu = layout.fit_draws ? std::exp(x[static_cast<size_t>(layout.Draw())]) : 0.0;
  return fit;
}

Layout LayoutFor(int players, const Tally& tally, const FitSettings& settings) {
  if (players < 1 || settings.anchor < 0 || settings.anchor >= players)
    throw std::invalid_argument("the anchor must be one of the players");
  if (!(settings.virtual_games > 0.0)) throw std::invalid_argument("the prior needs virtual games");
  Layout layout{players, settings.anchor, false, settings.virtual_games};
  for (const auto& [key, w] : tally) layout.fit_draws = layout.fit_draws || w.draws > 0.0;
  return layout;
}

std::vector<double> Parameters(const Fit& fit, const Layout& layout) {
  std::vector<double> x(static_cast<size_t>(layout.Size()), 0.0);
  for (int p = 0; p < layout.players; ++p)
    if (layout.Player(p) >= 0)
      x[static_cast<size_t>(layout.Player(p))] = fit.elo[static_cast<size_t>(p)] / kEloPerNatural;
  x[static_cast<size_t>(layout.Hammer())] = fit.hammer_elo / kEloPerNatural;
  if (layout.fit_draws) x[static_cast<size_t>(layout.Draw())] = std::log(fit.draw_nu);
  return x;
}

}  // namespace

bool SameRating(double a, double b) { return std::abs(a - b) <= kSameRatingElo; }

double ShownRating(double elo) {
  assert(std::isfinite(elo));
  return std::round(elo / kSameRatingElo) * kSameRatingElo + 0.0;  // + 0.0: no "-0"
}

Ranking RankRatings(const std::vector<double>& elo) {
  // Step 1. Best first.
  Ranking ranking;
  const int n = static_cast<int>(elo.size());
  ranking.order.resize(elo.size());
  std::iota(ranking.order.begin(), ranking.order.end(), 0);
  std::stable_sort(ranking.order.begin(), ranking.order.end(), [&](int a, int b) {
    return elo[static_cast<size_t>(a)] > elo[static_cast<size_t>(b)];
  });
  // Step 2. Runs of one rating (each next to the one before), each run in
  // the players' order and at the rank of its first place.
  ranking.rank.resize(elo.size());
  for (int first = 0, last = 0; first < n; first = last) {
    for (last = first + 1;
         last < n &&
         SameRating(elo[static_cast<size_t>(ranking.order[static_cast<size_t>(last - 1)])],
                    elo[static_cast<size_t>(ranking.order[static_cast<size_t>(last)])]);
         ++last) {
    }
    std::sort(ranking.order.begin() + first, ranking.order.begin() + last);
    for (int r = first; r < last; ++r) ranking.rank[static_cast<size_t>(r)] = first + 1;
  }
  return ranking;
}

std::vector<std::vector<int>> ConnectedGroups(int players, std::span<const RatedPair> pairs) {
  std::vector<int> parent(static_cast<size_t>(players));
  std::iota(parent.begin(), parent.end(), 0);
  const auto root = [&](int p) {
    while (parent[static_cast<size_t>(p)] != p)
      p = parent[static_cast<size_t>(p)] =
          parent[static_cast<size_t>(parent[static_cast<size_t>(p)])];
    return p;
  };
  for (const RatedPair& pair : pairs)
    for (const RatedGame& game : pair.games) {
      assert(game.hammer >= 0 && game.hammer < players && game.other >= 0 && game.other < players);
      const int a = root(game.hammer), b = root(game.other);
      parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    }
  std::map<int, std::vector<int>> groups;
  for (int p = 0; p < players; ++p) groups[root(p)].push_back(p);
  std::vector<std::vector<int>> out;
  out.reserve(groups.size());
  for (auto& [unused, members] : groups) out.push_back(std::move(members));
  return out;
}

Fit FitRatings(int players, std::span<const RatedPair> pairs, const FitSettings& settings) {
  Tally tally;
  for (const RatedPair& pair : pairs) AddPair(tally, pair);
  if (tally.empty()) throw std::invalid_argument("no games to rate");
  if (ConnectedGroups(players, pairs).size() != 1)
    throw std::invalid_argument("players not joined by games cannot be rated together");
  AddVirtualGames(tally, settings.virtual_games);
  return FitTally(tally, LayoutFor(players, tally, settings), {});
}

std::vector<std::vector<double>> BootstrapRatings(int players, std::span<const RatedPair> pairs,
                                                  const FitSettings& settings, int replicates,
                                                  uint64_t seed) {
  // Step 1. The point estimate, where every replicate's search starts.
  const Fit centre = FitRatings(players, pairs, settings);
  // Step 2. The pairs by pairing: a replicate keeps each pairing's count.
  std::map<std::pair<int, int>, std::vector<size_t>> by_pairing;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (pairs[i].games.empty()) continue;
    const RatedGame& g = pairs[i].games.front();
    by_pairing[{std::min(g.hammer, g.other), std::max(g.hammer, g.other)}].push_back(i);
  }
  // Step 3. Each replicate draws its pairs and is fitted again.
  std::mt19937_64 generator(seed);
  std::vector<std::vector<double>> rows;
  rows.reserve(static_cast<size_t>(std::max(replicates, 0)));
  for (int r = 0; r < replicates; ++r) {
    Tally tally;
    for (const auto& [unused, members] : by_pairing) {
      std::uniform_int_distribution<size_t> draw(0, members.size() - 1);
      for (size_t k = 0; k < members.size(); ++k) AddPair(tally, pairs[members[draw(generator)]]);
    }
    AddVirtualGames(tally, settings.virtual_games);
    const Layout layout = LayoutFor(players, tally, settings);
    const bool same_draws = layout.fit_draws == (centre.draw_nu > 0.0);
    rows.push_back(
        FitTally(tally, layout, same_draws ? Parameters(centre, layout) : std::vector<double>{})
            .elo);
  }
  return rows;
}

double ReplicateQuantile(const std::vector<std::vector<double>>& replicates, int player, double q) {
  assert(!replicates.empty() && q >= 0.0 && q <= 1.0);
  std::vector<double> values;
  values.reserve(replicates.size());
  for (const auto& row : replicates) values.push_back(row[static_cast<size_t>(player)]);
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  const size_t low = static_cast<size_t>(std::floor(at));
  const size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (at - static_cast<double>(low)) * (values[high] - values[low]);
}

double ReplicateSuperiority(const std::vector<std::vector<double>>& replicates, int better,
                            int worse) {
  assert(!replicates.empty());
  double above = 0.0;
  for (const auto& row : replicates) {
    const double a = row[static_cast<size_t>(better)], b = row[static_cast<size_t>(worse)];
    above += SameRating(a, b) ? 0.5 : (a > b ? 1.0 : 0.0);
  }
  return above / static_cast<double>(replicates.size());
}

}  // namespace tournament::ratings
