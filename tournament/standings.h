// The standings of a tournament: what the table needs of every finished
// game, and the table made of them, per pairing and (in a round robin) per
// player, as text and as JSON.
#pragma once

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules/rule_set.h"
#include "tournament/results.h"
#include "tournament/schedule.h"
#include "tournament/stats.h"

namespace tournament {

class Standings {
 public:
  // The games of `shard` are the ones scheduled.
  // The games of `shard` are the ones scheduled; `rules` says how many
  // stones a team delivers an end (for the thinking time a shot).
  Standings(std::vector<Entrant> entrants, Schedule schedule, bool per_player,
            const Shard& shard = {}, rules::RuleSet rules = rules::RuleSet::kStandard);

  // A finished game; false when the same game was already there.
  bool Add(const GameOutcome& game);
  bool Has(const GameKey& key) const { return games_.count(key) > 0; }
  // Every finished game, played or not (see NotPlayed in results.h).
  int Played() const { return static_cast<int>(games_.size()); }
  // The finished games that a player failed before its first shot.
  int NotPlayedGames() const { return not_played_; }
  // The games whose players ran isolated from each other and the referee.
  int Isolated() const { return isolated_; }
  // "" when every game's players were isolated; else that the results are
  // unprotected, and how many games were not.
  std::string Unprotected() const;
  int Scheduled() const { return scheduled_; }

  // Pair `pair` of pairing 0 once both its games are finished: the two
  // results for its first player, or none when a game of it was not played.
  struct FinishedPair {
    std::optional<std::pair<stats::Outcome, stats::Outcome>> outcomes;
  };
  std::optional<FinishedPair> FirstPairingPair(int pair) const;
  // Every complete pair of pairing 0, in any order.
  stats::Pentanomial CompletePairs() const;

  // "Games: P of S", the games not played, then `note`, then the test's
  // state when there is one.
  std::string FinalLine(const std::optional<stats::SprtResult>& sprt,
                        const std::string& note = "") const;

  // The final table: a block per pairing, then per player in a round robin
  // (best score first) or the first player's summary in a gauntlet; then a
  // verdict a pairing.
  // Names and reasons are shown as a terminal may show them (protocol::
  // ShowBytes); the JSON table keeps them as they are.
  std::string Text(const std::optional<stats::SprtResult>& sprt) const;
  nlohmann::ordered_json Json(const std::optional<stats::SprtResult>& sprt) const;
  // One line: each pairing's score and Elo so far, shown as Text shows it.
  std::string Brief() const;

 private:
  // What the table needs of a game, and no more (not its points per end, its
  // detail or its times), so that a long run's memory hardly grows with it.
  struct Tallied {
    std::array<int, 2> seat{};         // entrant index of A and of B
    std::array<int, 2> totals{};       // points of A and of B
    int winner = -1;                   // 0 (A), 1 (B) or -1 (none)
    int failed = -1;                   // 0 (A), 1 (B) or -1
    std::string failure;               // the reason, when a player failed
    std::array<int64_t, 2> time_ms{};  // thinking time of A and of B
    int ends = 0;                      // ends played
    bool not_played = false;           // failed before the failing player's first shot
  };
  struct Row {
    std::string label;
    std::string first, second;  // a pairing's players; first alone for a player's row
    stats::Counts counts;
    std::map<std::string, int> failures;  // "reason by player" -> games
    // Games not played: "player failed before its first shot: reason" -> games.
    std::map<std::string, int> not_played;
  };
  // What a player reported of itself over its games: a tally's sum, and
  // the games that reported it.
  struct Reported {
    int64_t sum = 0;
    int games = 0;
  };
  // The counts of the games in which `player` plays (against `opponent`
  // only, when one is given), from `player`'s view.
  Row Tally(int player, std::optional<int> opponent) const;
  std::vector<Row> Rows() const;
  // Each player's mean thinking time a shot, in milliseconds (nothing
  // without a shot): each team throws half the stones of every end it
  // played. Apart from the table, which does not depend on timing.
  std::vector<std::optional<double>> ThinkingPerShot() const;

  std::vector<Entrant> entrants_;
  Schedule schedule_;
  bool per_player_;
  Shard shard_;
  rules::RuleSet rules_;
  int scheduled_;
  std::map<GameKey, Tallied> games_;
  int isolated_ = 0;
  int not_played_ = 0;
  std::vector<std::map<std::string, Reported>> reported_;  // per entrant, by tally name
  // "curling-ai reported: safety stops 3 in 2 games", a line a player that
  // reported any tally.
  std::string ReportedText() const;
  nlohmann::ordered_json ReportedJson() const;
};

}  // namespace tournament
