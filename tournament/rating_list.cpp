/*
 * Builds one rating list from results files and prints it as text or JSON. ReadPool reads every
 * file, refuses files of other rules, ends, noise or suite, and merges players by name. It also
 * keeps one copy of each game per tournament and groups the games into seed pairs. RatingListJson
 * then checks the anchor and that the players are joined by games, then fits, bootstraps and
 * ranks. PrintRatingList formats that object, and RatingsCommand fills the settings from the
 * command line. Every std::runtime_error on the way becomes one refusal line and the usage exit
 * status.
 */
#include "tournament/rating_list.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <stdexcept>

#include "cli/cli_checks.h"
#include "cli/exit_status.h"
#include "cli/shared_options.h"
#include "cli/version.h"
#include "tournament/game_check.h"
#include "tournament/ratings.h"
#include "tournament/results.h"
#include "tournament/results_reader.h"
#include "tournament/say.h"

namespace tournament {
namespace {

// Prefixes the message with "ratings: " on standard error and returns the usage exit status.
int Refuse(const std::string& message) {
  Say("ratings: " + message);
  return cli::kExitUsage;
}

// What every pooled game must share: the rules, the ends and the noise (the
// header read as the tournament reads it: one without rules is standard).
std::string Conditions(const Identity& identity) {
  char text[160];
  std::snprintf(text, sizeof text, "rules %s, %d ends, noise %g",
                rules::RuleSetName(identity.rules), identity.ends, identity.noise);
  // Games from a suite's situations measure another thing than whole games.
  if (const auto& suite = identity.suite)
    return text + (", suite " + suite->file + " " + suite->hash);
  return text;
}

// One player's totals over every tournament pooled, counted from that player's own side of each
// game.
struct PlayerTotals {
  std::string name;
  std::string command;
  stats::Wdl wdl;
};

// `players` is indexed by the pool's player number, the order in which names were first met;
// `games` counts each game once, after copies are merged.
struct Pool {
  std::vector<PlayerTotals> players;
  std::vector<ratings::RatedPair> pairs;
  int64_t games = 0;
  int64_t left_out = 0;  // games not rated: not played, or lost by a failure on request
  std::string conditions;
};

// A game as a file holds it, and where ("FILE line N").
struct Copy {
  GameOutcome game;
  std::string at;
};

// The games of `file` (at `path`) added to those of its tournament: copies of
// a game (shards overlapping, a run given twice) count once, and only when
// they agree. Throws std::runtime_error naming both when they do not.
void AddCopies(std::map<GameKey, Copy>& games, const ResultsFile& file, const std::string& path) {
  for (const auto& [key, game] : file.games) {
    Copy copy{game, path + " line " + std::to_string(file.line_of.at(key))};
    // emplace keeps the first copy met, so an agreeing second copy is dropped and only its
    // location is lost.
    const auto [kept, added] = games.emplace(key, copy);
    if (added) continue;
    if (const std::string differs = WhatDiffersBetweenCopies(kept->second.game, game);
        !differs.empty())
      throw std::runtime_error(kept->second.at + " and " + copy.at + " hold " + GameName(key) +
                               " with different results (" + differs + "): keep one of them");
  }
}

// Step 1 of the list: every file read, checked against the first, its
// players matched by name and its games grouped into pairs. Files of one
// tournament (shards, or the same run twice) share their games: each counts
// once. Throws std::runtime_error saying what does not fit.
Pool ReadPool(const std::vector<std::string>& paths, bool leave_out_failures) {
  Pool pool;
  // Name to pool player number; the first name met across all files gets 0.
  std::map<std::string, int> index;
  // A tournament is its header without the shard; its games by their key.
  std::map<std::string, std::map<GameKey, Copy>> tournaments;
  std::map<std::string, std::vector<Entrant>> entrants_of;
  for (const std::string& path : paths) {
    const ResultsFile file = ReadResults(path);
    if (file.torn_last_line) Say("ratings: warning: ignored the torn last line of " + path);
    const Identity identity = IdentityFromHeader(file.header);
    const std::string conditions = Conditions(identity);
    // The first file sets the conditions that every later file must match exactly.
    if (pool.conditions.empty()) pool.conditions = conditions;
    if (conditions != pool.conditions)
      throw std::runtime_error(path + " is of another game (" + conditions + ") than " +
                               paths.front() + " (" + pool.conditions + ")");
    for (const Entrant& entrant : identity.entrants) {
      // A new name appends a player; a known name must come with the same command, or the pool
      // refuses.
      const auto [at, added] = index.emplace(entrant.name, static_cast<int>(pool.players.size()));
      if (added) pool.players.push_back({entrant.name, entrant.command, {}});
      if (pool.players[static_cast<size_t>(at->second)].command != entrant.command)
        throw std::runtime_error(path + ": the name " + entrant.name + " stands for \"" +
                                 entrant.command + "\" and elsewhere for \"" +
                                 pool.players[static_cast<size_t>(at->second)].command +
                                 "\": name them apart");
    }
    // The tournament's key is its header without "shard", dumped as text: shards of one run share
    // a key and their games, while runs differing in any other header field stay apart.
    nlohmann::json key = file.header;
    key.erase("shard");
    const std::string tournament = key.dump();
    entrants_of[tournament] = identity.entrants;
    AddCopies(tournaments[tournament], file, path);
  }
  // Step 2. Pairs: a pair's two games share a seed, and so its errors.
  for (const auto& [tournament, games] : tournaments) {
    const std::vector<Entrant>& entrants = entrants_of.at(tournament);
    std::map<std::pair<int, int>, ratings::RatedPair> pairs;
    for (const auto& [key, copy] : games) {
      const GameOutcome& game = copy.game;
      // Tested after copies are merged, so a game left out counts once however many files hold it.
      if (NotPlayed(game) || (leave_out_failures && game.failed >= 0)) {
        ++pool.left_out;
        continue;
      }
      // Seats index the tournament's own entrant list; the name maps that entrant to its pool
      // number.
      const int a = index.at(entrants[static_cast<size_t>(game.seat[0])].name);
      const int b = index.at(entrants[static_cast<size_t>(game.seat[1])].name);
      // B holds the hammer in the first end.
      const stats::Outcome for_b = game.winner == 1   ? stats::Outcome::kWin
                                   : game.winner == 0 ? stats::Outcome::kLoss
                                                      : stats::Outcome::kDraw;
      // Keyed per tournament by (pairing, pair), so a pair's two games land in one RatedPair, and
      // equal keys of different tournaments never mix.
      pairs[{key.pairing, key.pair}].games.push_back({a, b, for_b});
      pool.players[static_cast<size_t>(b)].wdl.Add(for_b);
      // Two minus the value swaps 0 and 2 and keeps 1, giving A the reverse of B's result.
      pool.players[static_cast<size_t>(a)].wdl.Add(
          static_cast<stats::Outcome>(2 - static_cast<int>(for_b)));
      ++pool.games;
    }
    // Pairs join the pool in key order, tournament by tournament.
    for (auto& [unused, pair] : pairs) pool.pairs.push_back(std::move(pair));
  }
  return pool;
}

// For example, 0.1234 gives "12.3%".
std::string Percent(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * share);
  return text;
}

// For example, players 0 and 2 named A and C give "{A, C}".
std::string Names(const std::vector<int>& group, const std::vector<PlayerTotals>& players) {
  std::string text;
  for (const int p : group)
    text += (text.empty() ? "" : ", ") + players[static_cast<size_t>(p)].name;
  return "{" + text + "}";
}

}  // namespace

nlohmann::ordered_json RatingListJson(const RatingListSettings& settings) {
  // Step 1. The games, pooled.
  const Pool pool = ReadPool(settings.files, settings.leave_out_failures);
  const int n = static_cast<int>(pool.players.size());
  // Refused before fitting: with every game left out or none present, no rating exists.
  if (pool.games == 0) throw std::runtime_error("the files hold no finished game");

  // Step 2. The anchor, and every player joined to it by games.
  ratings::FitSettings fit_settings;
  fit_settings.virtual_games = settings.virtual_games;
  // An empty anchor leaves FitSettings' own anchor in place.
  if (!settings.anchor.empty()) {
    const auto named =
        std::find_if(pool.players.begin(), pool.players.end(),
                     [&](const PlayerTotals& p) { return p.name == settings.anchor; });
    if (named == pool.players.end())
      throw std::runtime_error("--anchor " + settings.anchor + " is not a player of the files");
    fit_settings.anchor = static_cast<int>(named - pool.players.begin());
  }
  // Two or more groups mean no common scale, so the error lists each group, as in "{A, B} and
  // {C}".
  const auto groups = ratings::ConnectedGroups(n, pool.pairs);
  if (groups.size() > 1) {
    std::string text;
    for (const auto& group : groups)
      text += (text.empty() ? "" : " and ") + Names(group, pool.players);
    throw std::runtime_error(
        "the players are not all joined by games, so no one list rates them: " + text +
        " (rate each group's files apart)");
  }

  // Step 3. The fit, and the bootstrap's replicates behind the intervals.
  const ratings::Fit fit = ratings::FitRatings(n, pool.pairs, fit_settings);
  const auto replicates =
      ratings::BootstrapRatings(n, pool.pairs, fit_settings, settings.bootstrap, settings.seed);
  const ratings::Ranking ranking = ratings::RankRatings(fit.elo);
  const std::vector<int>& order = ranking.order;

  // Step 4. The list, best first.
  const auto number_or_null = [](bool defined, double value) {
    return defined ? nlohmann::ordered_json(value) : nlohmann::ordered_json();
  };
  nlohmann::ordered_json out;
  out["type"] = "ratings";
  out["files"] = settings.files;
  out["conditions"] = pool.conditions;
  out["games"] = pool.games;
  out["games_left_out"] = pool.left_out;
  out["pairs"] = pool.pairs.size();
  // Reads the anchor's number from fit_settings, whether it was named or left at its default.
  out["anchor"] = pool.players[static_cast<size_t>(fit_settings.anchor)].name;
  out["model"] = {{"hammer_elo", fit.hammer_elo},
                  {"draw_nu", fit.draw_nu},
                  {"virtual_games", settings.virtual_games},
                  {"bootstrap", settings.bootstrap},
                  {"seed", settings.seed}};
  out["players"] = nlohmann::ordered_json::array();
  // With --bootstrap 0 there are no replicates, so lower, upper and los_next are JSON null.
  const bool intervals = !replicates.empty();
  for (size_t r = 0; r < order.size(); ++r) {
    const int p = order[r];
    const PlayerTotals& t = pool.players[static_cast<size_t>(p)];
    nlohmann::ordered_json row;
    row["rank"] = ranking.rank[r];
    row["name"] = t.name;
    row["command"] = t.command;
    // Players of one rank show one rating: the first of them's.
    const size_t first_of_rank = static_cast<size_t>(ranking.rank[r] - 1);
    row["elo"] = ratings::ShownRating(fit.elo[static_cast<size_t>(order[first_of_rank])]);
    // Returns 0.0 without replicates only to fill the argument; number_or_null then writes null.
    const auto quantile = [&](double q) {
      return intervals ? ratings::ShownRating(ratings::ReplicateQuantile(replicates, p, q)) : 0.0;
    };
    row["lower"] = number_or_null(intervals, quantile(0.025));
    row["upper"] = number_or_null(intervals, quantile(0.975));
    // The last row has no player below it, so its los_next is null.
    const bool next = intervals && r + 1 < order.size();
    row["los_next"] = number_or_null(
        next, next ? ratings::ReplicateSuperiority(replicates, p, order[r + 1]) : 0.0);
    row["games"] = t.wdl.Games();
    row["wins"] = t.wdl.wins;
    row["draws"] = t.wdl.draws;
    row["losses"] = t.wdl.losses;
    // A player with no counted game gets a score of 0 rather than none.
    row["score"] = stats::Score(t.wdl).value_or(0.0);
    out["players"].push_back(row);
  }
  return out;
}

int PrintRatingList(const RatingListSettings& settings) {
  nlohmann::ordered_json list;
  // Every std::exception from the pooling or the fit becomes a refusal line, not a crash.
  try {
    list = RatingListJson(settings);
  } catch (const std::exception& e) {
    return Refuse(e.what());
  }
  if (settings.json) {
    std::cout << list.dump() << "\n";
    return 0;
  }
  const auto& players = list.at("players");
  std::printf("Ratings of %zu players from %lld games (%zu pairs; %s), anchored on %s at 0\n",
              players.size(), list.at("games").get<long long>(), list.at("pairs").get<size_t>(),
              list.at("conditions").get<std::string>().c_str(),
              list.at("anchor").get<std::string>().c_str());
  if (const auto left_out = list.at("games_left_out").get<long long>(); left_out > 0)
    std::printf("Left out: %lld games %s\n", left_out,
                settings.leave_out_failures
                    ? "lost by a failure (--leave-out-failures), played or not"
                    : "not played (a player failed before its first shot)");
  // At least six columns so that the "Player" heading fits.
  size_t width = 6;
  for (const auto& p : players) width = std::max(width, p.at("name").get<std::string>().size());
  std::printf("%-4s  %-*s  %6s  %-16s  %-8s  %6s  %6s\n", "Rank", static_cast<int>(width), "Player",
              "Elo", "95%", "LOS next", "Games", "Score");
  for (const auto& p : players) {
    std::string interval = "-", los = "-";
    if (!p.at("lower").is_null())
      interval = stats::FormatEloInterval(
          {p.at("lower").get<double>(), p.at("upper").get<double>(), false});
    if (!p.at("los_next").is_null()) los = Percent(p.at("los_next").get<double>());
    std::printf("%-4zu  %-*s  %6s  %-16s  %-8s  %6lld  %6s\n", p.at("rank").get<size_t>(),
                static_cast<int>(width), p.at("name").get<std::string>().c_str(),
                stats::FormatElo(p.at("elo").get<double>()).c_str(), interval.c_str(), los.c_str(),
                p.at("games").get<long long>(), Percent(p.at("score").get<double>()).c_str());
  }
  const auto& model = list.at("model");
  const double nu = model.at("draw_nu").get<double>();
  // The draw share between equals is nu / (2 + nu): nu 1.0 prints 33.3%.
  std::printf(
      "Model: logistic with draws (Davidson), draws between equals %s (nu %.3f); the hammer in "
      "the first end %s Elo; prior %g virtual games a pairing, half won by each, and as many "
      "for the hammer, half won with it; intervals and LOS from %d bootstrap replicates over whole "
      "pairs (seed %llu)\n",
      Percent(nu / (2.0 + nu)).c_str(), nu,
      stats::FormatElo(model.at("hammer_elo").get<double>()).c_str(), settings.virtual_games,
      settings.bootstrap, static_cast<unsigned long long>(settings.seed));
  return 0;
}

int RatingsCommand(int argc, char** argv) {
  CLI::App app{
      "One rating list over every game of one or more results files: any players, seeds and\n"
      "runs of the same rules, ends and noise; a player is its name."};
  RatingListSettings settings;
  // Kept as text and read by ParseSeed only after parsing succeeds.
  std::string seed_text = "1";
  app.add_option("FILE", settings.files, "results files")->required()->check(CLI::ExistingFile);
  app.add_option("--anchor", settings.anchor, "the player rated 0 (default: the first player)");
  app.add_option("--prior", settings.virtual_games,
                 "virtual games between each two players that met, half won by each: a player "
                 "who won every game still gets a finite rating")
      ->check(cli::Number(1e-6, 1e6, "1e-6"))
      ->capture_default_str();
  app.add_option("--bootstrap", settings.bootstrap,
                 "replicates behind the intervals and LOS (0: none)")
      ->check(cli::WholeNumber(0, 100'000))
      ->capture_default_str();
  cli::AddSeed(app, seed_text, "seed of the bootstrap's draws")->capture_default_str();
  cli::AddJson(app, settings.json, "print the list as one JSON object");
  app.add_flag("--leave-out-failures", settings.leave_out_failures,
               "leave out every game lost by a failure (games not played, where a player failed "
               "before its first shot, are always left out)");
  // Parse returns a status when the run ends there (help, version or a bad option), and nothing
  // when the list should be built.
  if (const auto done = cli::Parse(app, argc, argv, "curling-tournament ratings",
                                   cli::ProgramVersion("curling-tournament")))
    return *done;
  settings.seed = cli::ParseSeed(seed_text);
  return PrintRatingList(settings);
}

}  // namespace tournament
