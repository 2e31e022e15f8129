// One rating list for many players from their games: the maximum
// likelihood of a logistic model with draws and an advantage for the team
// that holds the hammer in the first end, with virtual draws as its prior,
// and 95% intervals from a bootstrap over whole pairs.
//
// The model (Davidson's, on Elo's scale): a player's strength is
// g = 10^(elo / 400); the team with the hammer in the first end plays at
// g * 10^(hammer / 400); with strengths x (without the hammer) and y (with
// it), a game is won by the first with chance x / Z, by the second with
// y / Z and drawn with nu * sqrt(x * y) / Z, Z the sum of the three. At
// equal strengths and no hammer the expected score is 1/2 and a draw has
// chance nu / (2 + nu); without draws (nu = 0) it is the logistic Elo
// model. Every pair of players that met also gets `virtual_games` games
// without a hammer, half won by each, as the prior: a player who won every
// game still has a finite rating.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tournament/stats.h"

namespace tournament::ratings {

// One game: `hammer` held the hammer in the first end against `other`.
struct RatedGame {
  int other = 0;  // player index
  int hammer = 0;
  tournament::stats::Outcome for_hammer = tournament::stats::Outcome::kDraw;
};

// The games of one pair (both legs share a seed and so the same errors):
// a bootstrap draws them together.
struct RatedPair {
  std::vector<RatedGame> games;  // one or two
};

// The fit stops once no parameter (a natural-log strength) moves by more
// than this in a Newton step.
inline constexpr double kConvergedStep = 1e-10;

// Ratings closer than this (in Elo) are one rating: the fit's stopping rule
// leaves differences of about kConvergedStep * 400 / ln 10 = 1.7e-8 Elo
// unresolved, so a smaller gap, such as two players with the very same
// results rated 0 and -2e-14, is the arithmetic's rounding and not the data.
// Fifty times that bound, and far below any shown digit.
inline constexpr double kSameRatingElo = 1e-6;
static_assert(kSameRatingElo > 50 * kConvergedStep * 173.7);

// Whether two ratings are one (within kSameRatingElo).
bool SameRating(double a, double b);

// A rating as a list shows it: rounded to a whole multiple of kSameRatingElo,
// so that what is below the fit's resolution is not shown (-2e-14 is 0).
double ShownRating(double elo);

struct FitSettings {
  int anchor = 0;              // rated 0
  double virtual_games = 2.0;  // a pairing that met, above 0
};

struct Fit {
  std::vector<double> elo;  // a player's rating, the anchor's 0
  double hammer_elo = 0.0;  // what the first end's hammer is worth
  double draw_nu = 0.0;     // nu above
  int iterations = 0;       // Newton steps taken
};

// The groups of players joined by games (each sorted, the groups by their
// first player): a model can rate players against each other only within
// one.
std::vector<std::vector<int>> ConnectedGroups(int players, std::span<const RatedPair> pairs);

// The maximum-likelihood fit. Needs at least one game, every player in one
// connected group and an anchor among the players.
Fit FitRatings(int players, std::span<const RatedPair> pairs, const FitSettings& settings);

// `replicates` fits, each of the pairs drawn with replacement within each
// pairing (the pairs of the same two players), from a generator seeded with
// `seed`: row r holds replicate r's ratings.
// The ranks of players with these ratings, from 1 (the best), and their
// order, best first: players whose ratings are one (SameRating, joined in a
// chain) share the rank of the best of them and keep their order of index
// among themselves; the next rank counts the players above it ("1, 1, 3").
struct Ranking {
  std::vector<int> order;  // player indices, best first
  std::vector<int> rank;   // rank[r]: the rank of order[r]
};
Ranking RankRatings(const std::vector<double>& elo);

std::vector<std::vector<double>> BootstrapRatings(int players, std::span<const RatedPair> pairs,
                                                  const FitSettings& settings, int replicates,
                                                  uint64_t seed);

// The q-quantile (0 <= q <= 1) of a player's ratings over the replicates,
// interpolated between ranks.
double ReplicateQuantile(const std::vector<std::vector<double>>& replicates, int player, double q);

// The share of replicates that rate `better` above `worse` (ratings that are
// one, by SameRating, count one half): the likelihood of superiority.
double ReplicateSuperiority(const std::vector<std::vector<double>>& replicates, int better,
                            int worse);

}  // namespace tournament::ratings
