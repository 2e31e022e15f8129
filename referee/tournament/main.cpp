// curling-tournament: is one player stronger than another? Plays paired
// games between players and prints a table with sound statistics.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <thread>

#include "referee/cli_checks.h"
#include "referee/rules.h"
#include "referee/tournament/entrants.h"
#include "referee/tournament/runner.h"
#include "referee/version.h"

namespace {

// Usage problems are reported under this program's name through the shared helper, whose result
// main returns as its exit status.
int Usage(const std::string& message) { return referee::cli::Usage("curling-tournament", message); }

// "elo0=E0,elo1=E1[,alpha=A,beta=B]"; sets `error` when it is not that.
std::optional<referee::stats::SprtParameters> ParseSprt(const std::string& text,
                                                        std::string& error) {
  // Keys may come in any order and a repeated key overwrites the earlier value; only elo0 and elo1
  // must appear, while alpha and beta keep whatever SprtParameters starts with.
  referee::stats::SprtParameters p;
  bool elo0 = false, elo1 = false;
  size_t start = 0;
  // The loop also runs once with start equal to text.size(), so an empty text or a trailing comma
  // yields an empty item that fails the NAME=NUMBER check. Example: "elo0=0,elo1=5" (13
  // characters) gives "elo0=0", then "elo1=5", then start becomes 14 and the loop stops.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    const size_t eq = item.find('=');
    const std::string key = item.substr(0, eq);
    char* rest = nullptr;
    const double value = eq == std::string::npos ? 0.0 : std::strtod(item.c_str() + eq + 1, &rest);
    // A number must take up the whole rest of the item: "elo0=" leaves rest at the value's start
    // and "elo0=5x" leaves it on 'x', so both are rejected; without '=' the first test
    // short-circuits before rest is read.
    if (eq == std::string::npos || rest == item.c_str() + eq + 1 || *rest != '\0') {
      error = "--sprt: '" + item + "' is not NAME=NUMBER";
      return std::nullopt;
    }
    if (key == "elo0")
      p.elo0 = value, elo0 = true;
    else if (key == "elo1")
      p.elo1 = value, elo1 = true;
    else if (key == "alpha")
      p.alpha = value;
    else if (key == "beta")
      p.beta = value;
    else {
      error = "--sprt: unknown '" + key + "' (elo0, elo1, alpha, beta)";
      return std::nullopt;
    }
    start = end + 1;
  }
  if (!elo0 || !elo1) {
    error = "--sprt needs elo0 and elo1";
    return std::nullopt;
  }
  // A returned message means the values parsed but are not acceptable as a test; an empty optional
  // means they pass.
  if (auto problem = referee::stats::CheckSprtParameters(p)) {
    error = "--sprt: " + *problem;
    return std::nullopt;
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  // Step 1. The command line.
  CLI::App app{
      "Plays paired games between players and prints who is stronger, with Elo, its 95%\n"
      "interval, LOS and the pentanomial counts. PLAYER is NAME=COMMAND or COMMAND (named\n"
      "after its program). Round robin, or --gauntlet: the first player against each other."};
  std::vector<std::string> specs;
  // hardware_concurrency may report 0 when it cannot tell, and the max keeps the default at one
  // game at a time or more.
  int games = 100,
      concurrency = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  int ends = 10;
  double time_seconds = 0.0, noise = 0.145;
  // The seed stays text until it has passed the Seed check; ParseSeed turns it into a number
  // later.
  std::string seed_text = "1", results = "tournament.jsonl", records, sprt_text;
  bool gauntlet = false, resume = false, quiet = false, json = false;
  app.add_option("PLAYER", specs, "NAME=COMMAND or COMMAND, at least two")->required();
  app.add_flag("--gauntlet", gauntlet, "the first player against each other one");
  app.add_option("--games", games, "games per pairing; an odd count is rounded up to whole pairs")
      ->check(referee::cli::WholeNumber(1, 1'000'000))
      ->capture_default_str();
  app.add_option("--seed", seed_text, "tournament seed: fixes every game's seed")
      ->check(referee::cli::Seed())
      ->capture_default_str();
  app.add_option("--concurrency", concurrency, "games at once (default: the number of cores)")
      ->check(referee::cli::WholeNumber(1, 1024));
  app.add_option("--ends", ends, "ends per game, 1 to 10")
      ->check(referee::cli::WholeNumber(1, referee::kMaxEnds))
      ->capture_default_str();
  // The option is kept so that main can tell whether --time was given at all, since no default is
  // captured for it.
  auto* time_option = app.add_option("--time", time_seconds,
                                     "thinking time per team per game, seconds, as curling-match")
                          ->check(referee::cli::Number(0.001, 1e7, "1 ms (0.001)"));
  app.add_option("--noise", noise, "execution error in metres, as curling-match")
      ->check(referee::cli::Number(0.0, 1e6, "0"))
      ->capture_default_str();
  app.add_option("--sprt", sprt_text,
                 "elo0=E0,elo1=E1[,alpha=A,beta=B]: stop when the sequential test decides "
                 "(two players only; alpha and beta default to 0.05)");
  app.add_option("--results", results, "results file (JSON Lines)")->capture_default_str();
  app.add_option("--records", records, "keep every game's full record in DIR")->type_name("DIR");
  app.add_flag("--resume", resume, "continue the results file of the same tournament");
  app.add_flag("--quiet", quiet, "print only the final table");
  app.add_flag("--json", json, "print the final table as one JSON object instead");
  // A value here means the program must stop now (help, version or bad arguments) and is the exit
  // status; an empty optional means the run goes on.
  if (const std::optional<int> done =
          referee::cli::Parse(app, argc, argv, "curling-tournament", referee::kTournamentVersion))
    return *done;

  // Step 2. Players and the test, checked before any game starts.
  std::string error;
  referee::tournament::RunSettings settings;
  // NameEntrants reports a problem through error rather than through the list, so error is checked
  // before the list's size.
  settings.identity.entrants = referee::tournament::NameEntrants(specs, error);
  if (!error.empty()) return Usage(error);
  if (settings.identity.entrants.size() < 2) return Usage("at least two players are needed");
  // The test is parsed only with exactly two entrants; without --sprt, settings.sprt stays empty.
  if (!sprt_text.empty()) {
    if (settings.identity.entrants.size() != 2) return Usage("--sprt needs exactly two players");
    settings.sprt = ParseSprt(sprt_text, error);
    if (!settings.sprt) return Usage(error);
  }

  // Step 3. The tournament.
  auto& id = settings.identity;
  id.games = games;
  id.seed = referee::cli::ParseSeed(seed_text);
  id.ends = ends;
  // Thinking time is recorded only when --time was given; this decides below whether the games get
  // a --time option.
  if (time_option->count() > 0) id.time_seconds = time_seconds;
  id.noise = noise;
  id.gauntlet = gauntlet;
  id.sprt = sprt_text;
  settings.schedule =
      referee::tournament::MakeSchedule(static_cast<int>(id.entrants.size()), gauntlet, games);
  std::error_code ignored;
  // curling-match is looked for beside this program's own executable, found through the
  // /proc/self/exe link; if the link cannot be read the path is empty and the result is the bare
  // name "curling-match".
  settings.match_program =
      (std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path() / "curling-match")
          .string();
  // Noise and time go to each game as the options' own text rather than re-formatted from the
  // parsed doubles.
  settings.game_options = {"--ends", std::to_string(ends), "--noise",
                           app["--noise"]->as<std::string>()};
  if (id.time_seconds)
    settings.game_options.insert(settings.game_options.end(),
                                 {"--time", app["--time"]->as<std::string>()});
  settings.concurrency = concurrency;
  settings.results_path = results;
  settings.records_dir = records;
  settings.resume = resume;
  settings.quiet = quiet;
  settings.json = json;
  return referee::tournament::RunTournament(settings);
}
