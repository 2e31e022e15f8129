// curling-tournament: is one player stronger than another? Plays paired
// games between players and prints a table with sound statistics.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <thread>

#include "cli/cli_checks.h"
#include "cli/exit_status.h"
#include "cli/shared_options.h"
#include "cli/version.h"
#include "options/command_line.h"
#include "options/game_options.h"
#include "process/isolation.h"
#include "process/player_process.h"
#include "protocol/messages.h"
#include "rules/rules.h"
#include "seeds/secret.h"
#include "tournament/entrants.h"
#include "tournament/merge.h"
#include "tournament/options.h"
#include "tournament/preflight.h"
#include "tournament/rating_list.h"
#include "tournament/results_reader.h"
#include "tournament/runner.h"
#include "tournament/say.h"
#include "tournament/suite.h"

namespace {

// Gives back cli::Usage's status for this program and message; every check below returns it as the
// exit status of bad usage.
int Usage(const std::string& message) { return cli::Usage("curling-tournament", message); }

// What a run would play, said on standard output; nothing played or written.
int DryRun(const tournament::RunSettings& settings) {
  const size_t pairings = settings.schedule.pairings.size();
  std::cout << "dry run: " << settings.identity.entrants.size() << " players, " << pairings
            << (pairings == 1 ? " pairing, " : " pairings, ") << settings.schedule.TotalGames()
            << " games";
  if (!settings.shard.Whole())
    std::cout << " (" << settings.schedule.Games(settings.shard).size() << " in "
              << tournament::ShardName(settings.shard) << ")";
  if (const auto& suite = settings.identity.suite)
    std::cout << "; from the " << suite->situations << " situations of the suite " << suite->file
              << " (" << suite->hash << "), pair k from situation k mod " << suite->situations;
  std::cout << "; nothing played\n";
  return cli::kExitDone;
}

// The sequential test and the shard, when given: a test needs two players
// and all the games, a shard a seed given. The exit status of bad usage, or
// nothing.
std::optional<int> SetTestAndShard(const std::string& sprt_text, const std::string& shard_text,
                                   bool seed_given, tournament::RunSettings& settings) {
  std::string error;
  if (!sprt_text.empty()) {
    // The player count is checked before the test is parsed, so a run of three players is refused
    // whatever the --sprt text says.
    if (settings.identity.entrants.size() != 2) return Usage("--sprt needs exactly two players");
    settings.sprt = tournament::ParseSprt(sprt_text, error);
    if (!settings.sprt) return Usage(error);
  }
  if (!shard_text.empty()) {
    // settings.sprt was set just above, so --sprt together with --shard is refused before the
    // shard text is even parsed.
    if (settings.sprt)
      return Usage(
          "--sprt needs the games in order, a shard has only some: merge the shards "
          "with --sprt for the LLR");
    const auto shard = tournament::ParseShard(shard_text, error);
    if (!shard) return Usage(error);
    // The shard's own syntax is checked first, so a malformed shard reports that error rather than
    // the missing seed.
    if (!seed_given)
      return Usage(
          "--shard needs --seed: every shard of a run plays from the same seed, so the organiser "
          "picks a secret one (such as od -An -N8 -tu8 /dev/urandom gives) for them all, out "
          "of the players' sight");
    // The shard is stored only once every check has passed.
    settings.shard = *shard;
  }
  return std::nullopt;
}

// The run's seed: the one given; else, resuming, the one its results file
// keeps; else one drawn from the system. The exit status when the file
// cannot say it, or nothing.
std::optional<int> SetRunSeed(const std::string& seed_text, bool resume, const std::string& results,
                              tournament::Identity& id) {
  // The precedence is the given --seed, then the seed of a resumed results file, then a freshly
  // drawn seed.
  if (!seed_text.empty()) {
    id.seed = cli::ParseSeed(seed_text);
  } else if (resume && std::filesystem::is_regular_file(results)) {
    try {
      // The whole results file is read, only for its header's seed; a read or header failure is
      // said and ends the run as bad usage.
      id.seed = tournament::IdentityFromHeader(tournament::ReadResults(results).header).seed;
    } catch (const std::exception& e) {
      tournament::Say(e.what());
      return cli::kExitUsage;
    }
  } else {
    id.seed = seeds::DrawSeed();
  }
  return std::nullopt;
}

// The suite at `path`, when one is given, checked against the run's rules
// and ends. The exit status of bad usage, or nothing.
// The run's results and records, hidden from every player while the run
// goes on (paired games share their errors: one leg's record would tell the
// other's). Refused before any game where a folder holds a player.
std::optional<int> HideRunFiles(const std::string& results, const std::string& records,
                                options::Isolation isolation, tournament::RunSettings& settings) {
  std::vector<std::string> hidden = {results};
  // The results file is always hidden; the records folder is hidden only when one is given.
  if (!records.empty()) hidden.push_back(records);
  for (const std::string& path : hidden)
    settings.game_options.insert(settings.game_options.end(), {"--hide", path});
  // With isolation off, or not possible on this machine, the hiding arguments stay but no player's
  // folder is checked.
  if (isolation == options::Isolation::kOff || !process::IsolationProblem().empty())
    return std::nullopt;
  // The error_code form does not throw; on failure workdir is an empty string.
  std::error_code no_cwd;
  const std::string workdir = std::filesystem::current_path(no_cwd).string();
  for (const tournament::Entrant& entrant : settings.identity.entrants) {
    const std::vector<std::string> words = process::SplitCommandLine(entrant.command);
    std::string problem;
    // An entrant whose command is empty or whose program does not resolve yields an empty program,
    // and only entrants with a resolved program are checked.
    const std::string program = words.empty() ? "" : process::ResolveProgram(words[0], problem);
    if (!program.empty()) problem = process::HidingProblem(hidden, program, workdir);
    if (!program.empty() && !problem.empty())
      return Usage("player " + protocol::ShowBytes(entrant.name) + ": " + problem);
  }
  return std::nullopt;
}

// Each player started once, as its games will start it, and asked ISREADY:
// one that cannot answer is bad usage, found before any game.
std::optional<int> Preflight(const std::string& results, const std::string& records,
                             const options::PlayerArguments& players,
                             const tournament::Identity& id) {
  // The options are built afresh from the player arguments rather than from settings.game_options,
  // with the same paths hidden as HideRunFiles hides.
  options::GameOptions options;
  players.ApplyTo(options);
  options.hidden = {results};
  if (!records.empty()) options.hidden.push_back(records);
  const std::string problem = tournament::PreflightProblem(id.entrants, options);
  if (problem.empty()) return std::nullopt;
  tournament::Say("player " + problem);
  // Returns 2 directly rather than through Usage, after saying the problem, which begins with
  // "player ".
  return 2;
}

std::optional<int> SetSuite(const std::string& path, tournament::Identity& id) {
  // Without --suite, id.suite is left as it was.
  if (path.empty()) return std::nullopt;
  // Each game reads it by its absolute path, wherever it runs.
  std::error_code no_path;
  // If the path cannot be made absolute, the string is empty and the path as given is used
  // instead.
  const std::string absolute = std::filesystem::absolute(path, no_path).string();
  std::string error;
  // The suite is checked against id.rules and id.ends, so Run sets those before it calls SetSuite.
  id.suite = tournament::LoadSuite(absolute.empty() ? path : absolute, id.rules, id.ends, error);
  if (!id.suite) return Usage("--suite: " + error);
  return std::nullopt;
}

int Run(int argc, char** argv) {
  // "ratings" as the first word is a command of its own.
  if (argc > 1 && std::string(argv[1]) == "ratings")
    return tournament::RatingsCommand(argc - 1, argv + 1);
  // Step 1. The command line.
  CLI::App app{
      "Plays paired games between players and prints who is stronger, with Elo, its 95%\n"
      "interval, LOS and the pentanomial counts. PLAYER is NAME=COMMAND or COMMAND (named\n"
      "after its program). Round robin, or --gauntlet: the first player against each other."};
  std::vector<std::string> specs;
  int games = 100,
      concurrency = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  options::RulesArguments game;
  options::PlayerArguments players;
  std::string seed_text, results, records, sprt_text, shard_text, suite_path;
  bool gauntlet = false, resume = false, quiet = false, json = false, merge = false;
  app.add_option("PLAYER", specs, "NAME=COMMAND or COMMAND, at least two; with --merge, FILE")
      ->required();
  app.add_flag("--gauntlet", gauntlet, "the first player against each other one");
  app.add_option("--games", games, "games per pairing; an odd count is rounded up to whole pairs")
      ->check(cli::WholeNumber(1, tournament::kMaxGamesPerPairing))
      ->capture_default_str();
  cli::AddSeed(app, seed_text,
               "the run's seed: each pair's secret comes from it, the same for the pair's two "
               "games. Anyone who knows it can predict every shot's execution error of every "
               "game: give one for research and reproducible runs, or a secret one to every "
               "shard of a run (--shard needs it). Default: drawn from the system and kept in "
               "the results file (which --resume reads it from: keep that file out of the "
               "players' sight)");
  cli::AddConcurrency(app, concurrency, "games at once, by default one a core");
  options::AddRulesOptions(app, game, options::GameProgram::kTournament);
  options::AddPlayerOptions(app, players, options::GameProgram::kTournament);
  app.add_option("--sprt", sprt_text,
                 "elo0=E0,elo1=E1[,alpha=A,beta=B]: stop when the sequential test decides "
                 "(two players only; alpha and beta default to 0.05)");
  app.add_option("--suite", suite_path,
                 "play every game from a situation of FILE (JSON Lines): pair k of each pairing "
                 "from situation k mod N, both its games with the seats swapped")
      ->type_name("FILE");
  app.footer(
      "--shard I/N plays one part of the schedule into its own results file, from the run's\n"
      "--seed; 'merge FILE...' (or --merge FILE...) prints the table of results files of one\n"
      "tournament; 'ratings FILE...' one rating list over the games of any results files\n"
      "(ratings --help).");
  // "merge" as the first word is --merge.
  static char merge_flag[] = "--merge";
  // argv[1] is pointed at a static, writable buffer so that it is still valid when Parse reads it
  // below and CLI11 sees the flag.
  if (argc > 1 && std::string(argv[1]) == "merge") argv[1] = merge_flag;
  app.add_option("--shard", shard_text,
                 "I/N: play only the pairs whose index in schedule order is I modulo N; needs "
                 "--seed, the same secret one for every shard")
      ->type_name("I/N");
  app.add_flag("--merge", merge,
               "FILE...: the table of results files of one tournament (also: merge FILE...)");
  cli::AddOutput(app, results,
                 "the results file (JSON Lines; default: a new tournament-DATE-TIME.jsonl "
                 "here); with --merge, the merged file (default: none)",
                 /*results_alias=*/true);
  cli::AddRecords(app, records, "keep every game's full record in DIR");
  app.add_flag("--resume", resume, "continue the results file of the same tournament");
  cli::AddQuiet(app, quiet, "print only the final table");
  cli::AddJson(app, json, "print the final table as one JSON object instead");
  int max_failures = tournament::kDefaultMaxFailures;
  app.add_option("--max-failures", max_failures,
                 "stop the run when a player fails this many games in a row before its first "
                 "shot (games it did not play)")
      ->check(cli::WholeNumber(1, tournament::kMaxGamesPerPairing))
      ->type_name("N")
      ->capture_default_str();
  bool keep_going = false;
  app.add_flag("--keep-going", keep_going,
               "play on whatever players fail (their games not played are counted apart)");
  bool dry_run = false;
  app.add_flag("--dry-run", dry_run,
               "check the options and players, say what would be played, and play nothing");
  // Parse gives a status when the run should stop here (help, version, or a parse error),
  // otherwise nothing.
  if (const std::optional<int> done = cli::Parse(app, argc, argv, "curling-tournament",
                                                 cli::ProgramVersion("curling-tournament")))
    return *done;

  // Step 2. A merge takes the tournament from its files.
  std::string error;
  // With --merge, the PLAYER words are results files, not players.
  if (merge) {
    for (const char* option :
         {"--gauntlet", "--games", "--seed", "--concurrency", "--rules", "--ends", "--time",
          "--noise", "--shard", "--records", "--resume", "--isolation", "--player-memory",
          "--player-env", "--ponder", "--dry-run", "--suite"})
      if (app[option]->count() > 0)
        return Usage(std::string(option) + " is not for --merge: the files say the tournament");
    tournament::MergeSettings settings;
    settings.files = specs;
    if (!sprt_text.empty()) {
      settings.sprt = tournament::ParseSprt(sprt_text, error);
      if (!settings.sprt) return Usage(error);
    }
    // The merged file is named only when --results was given, checked by count, so a merge by
    // default writes no file.
    if (app["--results"]->count() > 0) settings.results_path = results;
    settings.json = json;
    return tournament::MergeResults(settings);
  }

  // Step 3. Players, the test and the shard, checked before any game starts.
  tournament::RunSettings settings;
  settings.identity.entrants = tournament::NameEntrants(specs, error);
  // NameEntrants reports through error, so a non-empty error means refusal even when some entrants
  // were named.
  if (!error.empty()) return Usage(error);
  if (settings.identity.entrants.size() < 2) return Usage("at least two players are needed");
  // Only whether --seed was given is passed, because the seed itself is set later, once the
  // results file is known.
  if (const auto status = SetTestAndShard(sprt_text, shard_text, !seed_text.empty(), settings))
    return *status;

  // Step 4. The tournament.
  auto& id = settings.identity;
  id.games = games;
  // Rules and ends are set before SetSuite, which checks the suite against them.
  id.rules = game.Rules();
  id.ends = game.Ends();
  id.time_seconds = game.TimeSeconds();
  id.noise = game.noise;
  id.gauntlet = gauntlet;
  id.sprt = sprt_text;
  if (const auto status = SetSuite(suite_path, id)) return *status;
  settings.schedule =
      tournament::MakeSchedule(static_cast<int>(id.entrants.size()), gauntlet, games);
  settings.match_program = process::ProgramBeside("curling-match");
  // Isolation is the machine's, not the tournament's: each game records it.
  if (players.Mode() == options::Isolation::kRequired && !process::IsolationProblem().empty())
    return Usage("--isolation required: players cannot be isolated here: " +
                 process::IsolationProblem());
  settings.game_options = options::MatchArguments(game, players);
  // A dry run returns after the options are built, before a results name is chosen, the seed is
  // set, or Preflight starts any player.
  if (dry_run) return DryRun(settings);
  settings.concurrency = concurrency;
  if (results.empty()) {
    // A new results name is chosen only for a fresh run, and it is said so the file can be found
    // again for --resume.
    if (resume) return Usage("--resume needs --results FILE: the file to continue");
    results = tournament::NewResultsName();
    tournament::Say("results in " + results);
  }
  // Comes after the results name is settled, because a resumed run reads its seed from that file.
  if (const auto status = SetRunSeed(seed_text, resume, results, id)) return *status;
  // Must follow the assignment of game_options above, since it appends the hiding arguments, which
  // that assignment would otherwise overwrite.
  if (const auto status = HideRunFiles(results, records, players.Mode(), settings)) return *status;
  // The players are started only after the hiding check has passed.
  if (const auto status = Preflight(results, records, players, id)) return *status;
  settings.max_failures = max_failures;
  settings.keep_going = keep_going;
  settings.results_path = results;
  settings.records_dir = records;
  settings.resume = resume;
  settings.quiet = quiet;
  settings.json = json;
  return tournament::RunTournament(settings);
}

}  // namespace

int main(int argc, char** argv) {
  // cli::Guarded runs Run and takes the program name; the lambda captures argc and argv by value.
  return cli::Guarded("curling-tournament", [argc, argv] { return Run(argc, argv); });
}
