/*
 * Accumulates the games a run counts and turns them into tables, JSON and short progress text. Add
 * stores each game once under its key, as a Tallied entry with its seats, score, winner, failure
 * and times, and also counts isolated games, games not played and what each player reported. Tally
 * walks every stored game for one player, optionally against one opponent, into W-D-L counts,
 * failures, not-played reasons, pentanomial pair counts and pair margins. Rows calls it for each
 * pairing, then for each player or for a gauntlet's first player; Text, Json and Brief format
 * those rows, and FirstPairingPair feeds the sequential test one pair of pairing 0 at a time.
 */
#include "tournament/standings.h"

#include <algorithm>
#include <cstdio>

#include "protocol/messages.h"

namespace tournament {
namespace {

// The result of a game for the player in `seat`.
stats::Outcome OutcomeFor(int winner, int seat) {
  // A negative winner is a draw; otherwise the seat given wins or loses, e.g. winner 1 for seat 0
  // is a loss.
  if (winner < 0) return stats::Outcome::kDraw;
  return winner == seat ? stats::Outcome::kWin : stats::Outcome::kLoss;
}

std::string Percent(std::optional<double> value) {
  // A missing value shows as a dash, one character of three bytes, which Pad counts as one.
  if (!value) return "—";
  char text[32];
  // A value of 0.5 shows as "50.0%".
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * *value);
  return text;
}

std::string Margin(const std::optional<stats::MarginSummary>& margin) {
  if (!margin) return "—";
  char text[64];
  // The interval is shown only when both its ends exist: a mean of 0.5 with bounds -1 and 2 shows
  // as "+0.50 [-1.00, +2.00]", with no lower bound as "+0.50".
  if (margin->lower && margin->upper)
    std::snprintf(text, sizeof text, "%+.2f [%+.2f, %+.2f]", margin->mean, *margin->lower,
                  *margin->upper);
  else
    std::snprintf(text, sizeof text, "%+.2f", margin->mean);
  return text;
}

std::string Pad(std::string text, size_t width) {
  // Width in characters, not bytes: "—" is one character of three bytes.
  size_t characters = 0;
  // Only UTF-8 continuation bytes have the top bits 10, so counting every other byte counts each
  // character once.
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  // Text already at or over `width` is returned unchanged, never cut.
  if (characters < width) text.append(width - characters, ' ');
  return text;
}

// What a test's LLR says, in words.
std::string SprtOutcome(const stats::SprtResult& sprt) {
  // A result read out of order, as a merge gives, says where its LLR lies but never names a
  // decision.
  if (!sprt.in_order) {
    const char* where = sprt.llr >= sprt.upper_bound   ? "above H1's bound"
                        : sprt.llr <= sprt.lower_bound ? "below H0's bound"
                                                       : "between the bounds";
    return std::string("the LLR of every complete pair is ") + where +
           ", but a merge decides nothing: its games have no order, so where a run would have "
           "stopped is unknown";
  }
  return sprt.decision == stats::SprtDecision::kNone
             ? std::string("no decision")
             : std::string(stats::DecisionName(sprt.decision)) + " accepted";
}

// "not played: N (what 1; what 2)" and a line end.
std::string NotPlayedText(const std::map<std::string, int>& not_played) {
  // The total ahead of the list is the sum of every reason's count; each reason is escaped through
  // ShowBytes.
  int games = 0;
  std::string each;
  for (const auto& [what, count] : not_played) {
    games += count;
    each += (each.empty() ? "" : "; ") + protocol::ShowBytes(what) + " " + std::to_string(count);
  }
  return "not played: " + std::to_string(games) + " (" + each + ")\n";
}

}  // namespace

// scheduled_ counts only the shard's games and reads the moved-in schedule_, so it needs schedule_
// initialised first; reported_ gets one empty map per entrant, indexed by entrant number.
Standings::Standings(std::vector<Entrant> entrants, Schedule schedule, bool per_player,
                     const Shard& shard, rules::RuleSet rules)
    : entrants_(std::move(entrants)),
      schedule_(std::move(schedule)),
      per_player_(per_player),
      shard_(shard),
      rules_(rules),
      scheduled_(static_cast<int>(schedule_.Games(shard).size())),
      reported_(entrants_.size()) {}

bool Standings::Add(const GameOutcome& game) {
  // The failure reason is kept only when a seat failed, and the end count is taken from the number
  // of seat 0's per-end points.
  const bool added =
      games_
          .emplace(game.key, Tallied{game.seat, game.score, game.winner, game.failed,
                                     game.failed >= 0 ? game.reason : std::string(), game.time_ms,
                                     static_cast<int>(game.points[0].size()), NotPlayed(game)})
          .second;
  // A key already stored leaves every count unchanged and returns false: the first copy of a game
  // is the one counted.
  if (!added) return false;
  if (game.isolated) ++isolated_;
  if (NotPlayed(game)) ++not_played_;
  // Each reported name adds its value and one game under the entrant in that seat; at() throws for
  // an entrant index outside the list.
  for (const int seat : {0, 1})
    for (const auto& [name, value] : game.tallies[seat]) {
      Reported& reported = reported_.at(game.seat[seat])[name];
      reported.sum += value;
      ++reported.games;
    }
  return true;
}

std::string Standings::Unprotected() const {
  // Empty when every counted game was isolated, which includes when none has been counted.
  if (isolated_ == Played()) return "";
  return "these results are unprotected: in " + std::to_string(Played() - isolated_) + " of " +
         std::to_string(Played()) +
         " games the players were not isolated, and a hostile player could tamper with them";
}

// Builds one table row by scanning every stored game, so its cost grows with all games counted,
// not with this player's alone.
Standings::Row Standings::Tally(int player, std::optional<int> opponent) const {
  Row row;
  row.first = row.label = entrants_[player].name;
  if (opponent) row.second = entrants_[*opponent].name, row.label += " vs " + row.second;
  for (const auto& [key, game] : games_) {
    // Step 1. The games of this player (and opponent).
    const int seat = game.seat[0] == player ? 0 : game.seat[1] == player ? 1 : -1;
    // The seat is -1 when the player sat in neither seat; with an opponent, games against anyone
    // else are skipped too.
    if (seat < 0 || (opponent && game.seat[1 - seat] != *opponent)) continue;
    // Step 2. A game not played counts apart; every other one in W, D and L.
    if (game.not_played) {
      // A game not played adds to no W-D-L or pair count, only to a reason named by the failing
      // player, so "not played" stays apart from the score.
      ++row.not_played[entrants_[game.seat[game.failed]].name +
                       " failed before its first shot: " + game.failure];
      continue;
    }
    row.counts.wdl.Add(OutcomeFor(game.winner, seat));
    // A played game in which a seat failed later still counts in W-D-L, and its failure is also
    // listed by reason and player.
    if (game.failed >= 0)
      ++row.failures[game.failure + " by " + entrants_[game.seat[game.failed]].name];
    // Step 3. A complete pair counts once, at its second leg, with the mean
    // margin of its two games.
    if (key.leg == 1) {
      // A pair counts only when both legs are stored and played; a leg 1 whose leg 0 is missing or
      // not played adds to W-D-L alone.
      const auto first = games_.find({key.pairing, key.pair, 0});
      if (first != games_.end() && !first->second.not_played) {
        // The player's seat is found again in leg 0, since the two legs seat the players the other
        // way round.
        const int first_seat = first->second.seat[0] == player ? 0 : 1;
        row.counts.pairs.Add(OutcomeFor(first->second.winner, first_seat),
                             OutcomeFor(game.winner, seat));
        const auto margin = [](const Tallied& g, int s) {
          return static_cast<double>(g.totals[s]) - g.totals[1 - s];  // no int can overflow here
        };
        // With totals 5 to 3 for the player in leg 0 and 2 to 4 in leg 1, the margins are +2 and
        // -2, so the pair adds 0.0.
        row.counts.pair_margins.Add(0.5 * (margin(first->second, first_seat) + margin(game, seat)));
      }
    }
  }
  return row;
}

std::vector<Standings::Row> Standings::Rows() const {
  std::vector<Row> rows;
  // Pairing rows come first, in pairing order; Text and Json treat the first pairings.size() rows
  // as pairings.
  for (const Pairing& p : schedule_.pairings) rows.push_back(Tally(p.first, p.second));
  if (per_player_) {
    // A round robin's players, best score first.
    std::vector<Row> players;
    players.reserve(entrants_.size());
    for (int i = 0; i < static_cast<int>(entrants_.size()); ++i) players.push_back(Tally(i, {}));
    // stable_sort keeps entrant order among equal scores; a player with no counted game has no
    // score and sorts last as -1.
    std::stable_sort(players.begin(), players.end(), [](const Row& a, const Row& b) {
      return stats::Score(a.counts.wdl).value_or(-1.0) > stats::Score(b.counts.wdl).value_or(-1.0);
    });
    rows.insert(rows.end(), players.begin(), players.end());
  } else if (schedule_.pairings.size() > 1) {
    // A gauntlet's first player over all its games.
    rows.push_back(Tally(schedule_.pairings.front().first, {}));
  }
  return rows;
}

std::vector<std::optional<double>> Standings::ThinkingPerShot() const {
  std::vector<int64_t> time_ms(entrants_.size(), 0), shots(entrants_.size(), 0);
  for (const auto& [key, game] : games_)
    for (const int seat : {0, 1}) {
      // Every stored game adds each seat's thinking time, and its ends times half of
      // rules::DeliveredStones as shots; the 64-bit sums leave room for long runs.
      time_ms[game.seat[seat]] += game.time_ms[seat];
      shots[game.seat[seat]] += int64_t{game.ends} * (rules::DeliveredStones(rules_) / 2);
    }
  std::vector<std::optional<double>> mean(entrants_.size());
  for (size_t p = 0; p < entrants_.size(); ++p)
    if (shots[p] > 0) mean[p] = static_cast<double>(time_ms[p]) / static_cast<double>(shots[p]);
  return mean;
}

// Nothing while either leg of the pair is missing; an empty FinishedPair when a leg was not
// played, which the sequential test reads past; otherwise both outcomes from the side of pairing
// 0's first player.
std::optional<Standings::FinishedPair> Standings::FirstPairingPair(int pair) const {
  const int player = schedule_.pairings.at(0).first;
  const auto first = games_.find({0, pair, 0});
  const auto second = games_.find({0, pair, 1});
  if (first == games_.end() || second == games_.end()) return std::nullopt;
  if (first->second.not_played || second->second.not_played) return FinishedPair{};
  return FinishedPair{
      std::pair{OutcomeFor(first->second.winner, first->second.seat[0] == player ? 0 : 1),
                OutcomeFor(second->second.winner, second->second.seat[0] == player ? 0 : 1)}};
}

stats::Pentanomial Standings::CompletePairs() const {
  // Through Tally this counts every complete pair of pairing 0, whether or not an earlier pair is
  // still missing.
  const Pairing& p = schedule_.pairings.at(0);
  return Tally(p.first, p.second).counts.pairs;
}

std::string Standings::FinalLine(const std::optional<stats::SprtResult>& sprt,
                                 const std::string& note) const {
  std::string line = "Games: " + std::to_string(Played()) + " of " + std::to_string(scheduled_);
  if (!shard_.Whole()) line += " in " + ShardName(shard_);
  // Games not played are counted among Played() in the total, then named apart here.
  if (not_played_ > 0)
    line += ", " + std::to_string(not_played_) +
            " not played (a player failed before its first shot): counted for nobody";
  line += note;
  if (sprt)
    line += ", SPRT (" + stats::FormatSprtParameters(sprt->parameters) +
            "): " + (sprt->in_order ? SprtOutcome(*sprt) : "a merge decides nothing");
  return line + "\n";
}

std::string Standings::Text(const std::optional<stats::SprtResult>& sprt) const {
  std::vector<Row> rows = Rows();
  // Labels are escaped before the width is measured, so the width fits the text as shown.
  for (Row& row : rows) row.label = protocol::ShowBytes(row.label);
  size_t label_width = 8;
  // The label column is at least 8 wide and two more than the longest label, counted in bytes.
  for (const Row& row : rows) label_width = std::max(label_width, row.label.size() + 2);
  std::string out;
  const auto header = [&](const char* first) {
    out += Pad(first, label_width) +
           "Games  W-D-L          Score   Elo [95%]                     nElo    LOS     Draws   "
           "Margin [95%]             Pairs 0/¼/½/¾/1\n";
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r == 0) header("Pairing");
    // The player header starts at the first row after the pairings; with no player rows it never
    // appears.
    if (r == schedule_.pairings.size()) {
      out += "\n";
      header("Player");
    }
    const Row& row = rows[r];
    const stats::Summary s = stats::Summarize(row.counts);
    const auto& w = row.counts.wdl;
    const auto& c = row.counts.pairs.counts;
    char cell[256];
    std::snprintf(
        cell, sizeof cell, "%-5lld  %-13s  ", static_cast<long long>(s.games),
        (std::to_string(w.wins) + "-" + std::to_string(w.draws) + "-" + std::to_string(w.losses))
            .c_str());
    // Each column is padded to a fixed width so the header's column names line up over the values.
    out += Pad(row.label, label_width) + cell + Pad(Percent(s.score), 8) +
           Pad(stats::FormatEloWithInterval(s.elo, s.interval), 30) +
           Pad(s.normalized_elo ? stats::FormatElo(*s.normalized_elo) : "\u2014", 8) +
           Pad(s.los ? Percent(*s.los) : "\u2014", 8) + Pad(Percent(s.draw_ratio), 8) +
           Pad(Margin(s.margin), 25);
    std::snprintf(cell, sizeof cell, "%lld/%lld/%lld/%lld/%lld", static_cast<long long>(c[0]),
                  static_cast<long long>(c[1]), static_cast<long long>(c[2]),
                  static_cast<long long>(c[3]), static_cast<long long>(c[4]));
    out += cell;
    out += "\n";
    if (!row.failures.empty()) {
      out += Pad("", label_width) + "failures:";
      for (const auto& [what, count] : row.failures)
        out += " " + protocol::ShowBytes(what) + " " + std::to_string(count) + ";";
      // The last ";" becomes the line end.
      out.back() = '\n';
    }
    if (!row.not_played.empty()) out += Pad("", label_width) + NotPlayedText(row.not_played);
  }
  out += ReportedText();
  // Each player's thinking, which depends on timing, apart from the table.
  out += "\nThinking, mean a shot:";
  const std::vector<std::optional<double>> thinking = ThinkingPerShot();
  for (size_t p = 0; p < entrants_.size(); ++p) {
    // The dash shown for a player with no shots stays unless a mean replaces it.
    char ms[32] = "\u2014";
    if (thinking[p]) std::snprintf(ms, sizeof ms, "%.1f ms", *thinking[p]);
    out += std::string(p == 0 ? " " : ", ") + protocol::ShowBytes(entrants_[p].name) + " " + ms;
  }
  out += "\n";
  // One verdict a pairing; with several, how many were tested, since one
  // in twenty intervals misses by chance.
  const size_t pairings = schedule_.pairings.size();
  if (pairings > 1)
    out += "Verdicts (" + std::to_string(pairings) +
           " pairings tested: at 95% each, about one in 20 shows a difference by chance):\n";
  // rows[r] for r below the pairing count are pairing rows, by the order Rows builds.
  for (size_t r = 0; r < pairings; ++r)
    out += (pairings > 1 ? "  " + rows[r].label + ": " : "Verdict: ") +
           stats::Verdict(rows[r].first, rows[r].second, stats::Summarize(rows[r].counts)) + "\n";
  if (sprt) {
    char line[96];
    std::snprintf(line, sizeof line, "LLR %.2f, bounds [%.2f, %.2f]", sprt->llr, sprt->lower_bound,
                  sprt->upper_bound);
    out += "SPRT (" + stats::FormatSprtParameters(sprt->parameters) + "): " + line + ": " +
           SprtOutcome(*sprt) + "\n";
  }
  return out;
}

std::string Standings::ReportedText() const {
  std::string out;
  // Players that reported nothing are skipped; a blank line comes before the first player listed
  // only.
  for (size_t p = 0; p < entrants_.size(); ++p) {
    if (reported_[p].empty()) continue;
    out += (out.empty() ? "\n" : "") + protocol::ShowBytes(entrants_[p].name) + " reported:";
    for (const auto& [name, reported] : reported_[p])
      out += " " + protocol::ShowBytes(name) + " " + std::to_string(reported.sum) + " in " +
             std::to_string(reported.games) + (reported.games == 1 ? " game;" : " games;");
    // The last ";" becomes the line end.
    out.back() = '\n';
  }
  return out;
}

nlohmann::ordered_json Standings::ReportedJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (size_t p = 0; p < entrants_.size(); ++p) {
    if (reported_[p].empty()) continue;
    nlohmann::ordered_json& player = json[entrants_[p].name];
    for (const auto& [name, reported] : reported_[p])
      player[name] = {{"sum", reported.sum}, {"games", reported.games}};
  }
  return json;
}

std::string Standings::Brief() const {
  std::string text;
  for (const Pairing& p : schedule_.pairings) {
    // One entry a pairing, its label, score and Elo, without the player rows.
    const Row row = Tally(p.first, p.second);
    const stats::Summary s = stats::Summarize(row.counts);
    if (!text.empty()) text += "; ";
    text += protocol::ShowBytes(row.label) + " " + Percent(s.score) + " " +
            (s.elo ? stats::FormatElo(*s.elo) : "—");
  }
  return text;
}

nlohmann::ordered_json Standings::Json(const std::optional<stats::SprtResult>& sprt) const {
  nlohmann::ordered_json pairings = nlohmann::ordered_json::array();
  nlohmann::ordered_json players = nlohmann::ordered_json::array();
  const std::vector<Row> rows = Rows();
  for (size_t r = 0; r < rows.size(); ++r) {
    const Row& row = rows[r];
    const stats::Summary s = stats::Summarize(row.counts);
    nlohmann::ordered_json json;
    // Rows past the pairing count are player rows and carry "player" instead of "first" and
    // "second".
    const bool pairing = r < schedule_.pairings.size();
    if (pairing) {
      json["first"] = row.first;
      json["second"] = row.second;
    } else {
      json["player"] = row.first;
    }
    json["games"] = s.games;
    json["wins"] = row.counts.wdl.wins;
    json["draws"] = row.counts.wdl.draws;
    json["losses"] = row.counts.wdl.losses;
    // Each value that cannot be computed yet is written as JSON null rather than left out, so
    // readers find every key.
    json["score"] = s.score ? nlohmann::ordered_json(*s.score) : nlohmann::ordered_json(nullptr);
    json["elo"] = stats::EloJson(s.elo);
    json["elo_interval"] = stats::EloIntervalJson(s.interval);
    json["elo_text"] = stats::FormatEloWithInterval(s.elo, s.interval);  // as the tables show it
    json["los"] = s.los ? nlohmann::ordered_json(*s.los) : nlohmann::ordered_json(nullptr);
    json["normalized_elo"] = stats::EloJson(s.normalized_elo);
    json["draw_ratio"] =
        s.draw_ratio ? nlohmann::ordered_json(*s.draw_ratio) : nlohmann::ordered_json(nullptr);
    if (s.margin) {
      json["margin"] = {{"mean", s.margin->mean},
                        {"lower", s.margin->lower ? nlohmann::ordered_json(*s.margin->lower)
                                                  : nlohmann::ordered_json(nullptr)},
                        {"upper", s.margin->upper ? nlohmann::ordered_json(*s.margin->upper)
                                                  : nlohmann::ordered_json(nullptr)}};
    } else {
      json["margin"] = nullptr;
    }
    json["pentanomial"] = row.counts.pairs.counts;
    json["failures"] = row.failures;
    json["not_played"] = row.not_played;
    if (pairing) {
      json["verdict"] = stats::Verdict(row.first, row.second, s);
      pairings.push_back(json);
    } else {
      players.push_back(json);
    }
  }
  // "games" is Played(), which includes the games not played, given apart as "games_not_played".
  nlohmann::ordered_json table = {{"type", "table"},
                                  {"games", Played()},
                                  {"games_scheduled", scheduled_},
                                  {"games_isolated", isolated_},
                                  {"games_not_played", not_played_},
                                  {"pairings", pairings}};
  nlohmann::ordered_json thinking = nlohmann::ordered_json::object();
  const std::vector<std::optional<double>> per_shot = ThinkingPerShot();
  for (size_t p = 0; p < entrants_.size(); ++p)
    thinking[entrants_[p].name] =
        per_shot[p] ? nlohmann::ordered_json(*per_shot[p]) : nlohmann::ordered_json(nullptr);
  table["thinking_ms_per_shot"] = thinking;
  table["reported"] = ReportedJson();
  // A round robin of more than two keeps every player row; otherwise the single summary row, if
  // any, is written as "summary".
  if (per_player_)
    table["players"] = players;
  else if (!players.empty())
    table["summary"] = players.front();
  table["sprt"] =
      sprt ? nlohmann::ordered_json(stats::SprtJson(*sprt)) : nlohmann::ordered_json(nullptr);
  return table;
}

}  // namespace tournament
