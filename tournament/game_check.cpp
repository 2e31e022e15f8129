/*
 * Checks one reported game outcome: that its points, scores, reason and winner agree; that two
 * reports of the same game match; and that its key, seed and seats fit the schedule, shard and
 * identity. Every check returns an empty string when it finds nothing wrong, else a one-line
 * description of the first problem, so callers test the result for emptiness. Checks run in the
 * order of their steps and stop at the first problem found.
 */
#include "tournament/game_check.h"

#include <cassert>
#include <numeric>

#include "rules/game.h"

namespace tournament {
namespace {

// Seat 0 is "A" and seat 1 is "B"; any other value, such as the -1 that means no winner or no
// failed team, prints as "none".
std::string Seat(int seat) { return seat == 0 ? "A" : seat == 1 ? "B" : "none"; }

// True only for a known ending other than score, draw or aborted; an unknown reason is false here,
// so WhatIsWrongWithOutcome rejects unknown reasons through IsEnding before it asks this.
bool IsFailure(const std::string& reason) {
  for (const rules::Ending ending : rules::kEveryEnding)
    if (reason == rules::EndingName(ending))
      return ending != rules::Ending::kScore && ending != rules::Ending::kDraw &&
             ending != rules::Ending::kAborted;
  return false;
}

bool IsEnding(const std::string& reason) {
  for (const rules::Ending ending : rules::kEveryEnding)
    if (reason == rules::EndingName(ending)) return true;
  return false;
}

// Both teams must list the same number of ends, no end may be negative, and each team's
// start_score plus its points must equal its score: start 2 with points 1 0 3 needs a score of 6.
std::string WhatIsWrongWithPoints(const GameOutcome& game) {
  if (game.points[0].size() != game.points[1].size())
    return "\"points\" has " + std::to_string(game.points[0].size()) + " ends for A and " +
           std::to_string(game.points[1].size()) + " for B";
  for (int t = 0; t < 2; ++t) {
    for (const int points : game.points[t])
      if (points < 0) return "\"points\" of " + Seat(t) + " holds " + std::to_string(points);
    // The sum is a long because its initial value, start_score, is converted to long, and
    // std::accumulate keeps the type of its initial value.
    const long sum =
        std::accumulate(game.points[t].begin(), game.points[t].end(), long{game.start_score[t]});
    if (sum != game.score[t])
      return "\"score\" of " + Seat(t) + " is " + std::to_string(game.score[t]) +
             ", its points add up to " + std::to_string(sum) +
             (game.start_score[t] != 0 ? " with its start_score" : "");
  }
  return "";
}

}  // namespace

std::string WhatIsWrongWithOutcome(const GameOutcome& game) {
  // Step 1. The points and the scores.
  if (std::string wrong = WhatIsWrongWithPoints(game); !wrong.empty()) return wrong;
  // Step 2. The reason.
  if (!IsEnding(game.reason)) return "\"reason\" " + game.reason + " is no way a game ends";
  // Aborted is a real ending, so it passes IsEnding, but it is still refused as the outcome of a
  // game.
  if (game.reason == rules::EndingName(rules::Ending::kAborted))
    return "\"reason\" aborted: an aborted game counts for nobody";
  // Step 3. The winner: the other team after a failure, else the score's.
  const std::string score = std::to_string(game.score[0]) + "-" + std::to_string(game.score[1]);
  // After a failure the winner must be the other team: failed 0 needs winner 1, and failed 1 needs
  // winner 0.
  if (IsFailure(game.reason)) {
    if (game.failed < 0) return "a " + game.reason + " that names no failed team";
    if (game.winner != 1 - game.failed)
      return "\"winner\" " + Seat(game.winner) + " after a " + game.reason + " of " +
             Seat(game.failed);
    return "";
  }
  // A game that ended by score or draw must name no failed team, that is, failed must be negative.
  if (game.failed >= 0) return "a game played out (" + game.reason + ") that names a failed team";
  // by_score is 0 or 1 for the higher score and -1 on a tie; so 5-5 needs winner -1 with reason
  // draw, while 6-4 needs winner 0 with any reason but draw.
  const int by_score = game.score[0] > game.score[1] ? 0 : game.score[1] > game.score[0] ? 1 : -1;
  const bool draw = game.reason == rules::EndingName(rules::Ending::kDraw);
  if (game.winner != by_score || draw != (by_score < 0))
    return "\"winner\" " + Seat(game.winner) + " and \"reason\" " + game.reason +
           " disagree with the score " + score;
  return "";
}

// Two reports of the same game are compared field by field in a fixed order, seats first, and only
// the first field that differs is described.
std::string WhatDiffersBetweenCopies(const GameOutcome& one, const GameOutcome& other) {
  assert(one.key == other.key);
  const auto pair_text = [](const std::array<int, 2>& values) {
    return std::to_string(values[0]) + "-" + std::to_string(values[1]);
  };
  // Points {1, 0} for A and {0, 2} for B give "A 1 0, B 0 2".
  const auto points_text = [](const std::array<std::vector<int>, 2>& points) {
    std::string text;
    for (int t = 0; t < 2; ++t) {
      text += t == 0 ? "A " : ", B ";
      for (size_t e = 0; e < points[t].size(); ++e)
        text += (e == 0 ? "" : " ") + std::to_string(points[t][e]);
    }
    return text;
  };
  const auto against = [](const std::string& what, const std::string& a, const std::string& b) {
    return what + " " + a + " against " + b;
  };
  if (one.seat != other.seat) return "the seats differ";
  if (one.score != other.score)
    return against("the score", pair_text(one.score), pair_text(other.score));
  if (one.start_score != other.start_score)
    return against("the start score", pair_text(one.start_score), pair_text(other.start_score));
  if (one.points != other.points)
    return against("the points", "(" + points_text(one.points) + ")",
                   "(" + points_text(other.points) + ")");
  if (one.winner != other.winner)
    return against("the winner", Seat(one.winner), Seat(other.winner));
  if (one.reason != other.reason) return against("the reason", one.reason, other.reason);
  if (one.failed != other.failed)
    return against("the failed team", Seat(one.failed), Seat(other.failed));
  return "";
}

// Pair 3 of pairing 7 in leg 1 gives "pair 3 of pairing 7, leg 1".
std::string GameName(const GameKey& key) {
  return "pair " + std::to_string(key.pair) + " of pairing " + std::to_string(key.pairing) +
         ", leg " + std::to_string(key.leg);
}

std::string WhatIsWrongWithPlace(const GameOutcome& game, const Schedule& schedule,
                                 const Shard& shard, const Identity& identity) {
  // Step 1. The game exists, and in this shard.
  const GameKey& key = game.key;
  const int pairings = static_cast<int>(schedule.pairings.size());
  // The key is bounds-checked before Holds and Seats are called, so both receive only a pairing
  // and pair the schedule has and a leg of 0 or 1.
  if (key.pairing < 0 || key.pairing >= pairings)
    return "pairing " + std::to_string(key.pairing) +
           " is not in the schedule: it has pairings 0 to " + std::to_string(pairings - 1);
  if (key.pair < 0 || key.pair >= schedule.pairs_per_pairing)
    return "pair " + std::to_string(key.pair) + " is not in the schedule: it has pairs 0 to " +
           std::to_string(schedule.pairs_per_pairing - 1);
  if (key.leg != 0 && key.leg != 1) return "leg " + std::to_string(key.leg) + " is not 0 or 1";
  if (!schedule.Holds(key, shard))
    return "pair " + std::to_string(key.pair) + " of pairing " + std::to_string(key.pairing) +
           " is not in " + ShardName(shard);
  // Step 2. The pair's seed, or its secret (never said: the pair's other
  // game may be still to play).
  const PairSeed due = PairSeedOf(identity, key);
  // A seed is a variant; numbers are printed only when both sides hold a uint64_t, so a secret is
  // never put in the message.
  if (game.seed != due) {
    const auto* seed = std::get_if<uint64_t>(&game.seed);
    const auto* due_seed = std::get_if<uint64_t>(&due);
    if (seed && due_seed)
      return "seed " + std::to_string(*seed) + " is not the pair's seed " +
             std::to_string(*due_seed);
    return "its secret is not the pair's secret";
  }
  // Step 3. The seats of its leg.
  const std::vector<Entrant>& entrants = identity.entrants;
  const std::array<int, 2> seats = schedule.Seats(key);
  // The seat indices are looked up with at, which throws std::out_of_range for an index past the
  // entrants instead of reading beyond them.
  if (game.seat != seats)
    return "A is " + entrants.at(game.seat[0]).name + " and B " + entrants.at(game.seat[1]).name +
           ", where leg " + std::to_string(key.leg) + " seats " + entrants.at(seats[0]).name +
           " as A and " + entrants.at(seats[1]).name + " as B";
  return "";
}

}  // namespace tournament
