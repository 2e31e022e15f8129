/*
 * Declares the rules and player options on a CLI11 app for curling-match or curling-tournament,
 * reads back what was given, and rebuilds them as curling-match arguments. AddRulesOptions must
 * run before parsing. It keeps the CLI::Option pointers that Ends, TimeSeconds and MatchArguments
 * read later to tell a given option from its default. Both programs get the same options, except
 * that only curling-match gets --hide. The help words come from one of two static tables.
 */
#include "options/command_line.h"

#include <cassert>

#include "cli/cli_checks.h"
#include "cli/shared_options.h"

namespace options {
namespace {

// What each option does, as each program's --help says it.
struct HelpWords {
  const char* rules;
  const char* ends;
  const char* time;
  const char* noise;
  const char* isolation;
  const char* player_memory;
  const char* player_env;
  const char* ponder;
};

// Both tables are static, so the returned reference lives for the whole run. Any program other
// than kMatch gets the tournament's words.
const HelpWords& Words(GameProgram program) {
  static const HelpWords match = {
      "the rules: standard (the four-player game) or mixed-doubles",
      "ends in the game, 1 to 10 (default 10; 8 in mixed doubles)",
      "thinking time per team for the game, in seconds (default 228 s per end, +270 s per extra "
      "end; in mixed doubles 165 s per end, set to 210 s for each extra end)",
      "execution error: deviation of the rest point, in metres",
      "how players run: auto (isolated where the machine allows it, else as they are, with a "
      "warning), required (isolated, or no game), off (as they are)",
      "memory of each isolated player, in MiB: all its processes and the files it writes in "
      "memory (/tmp, /run, /dev/shm) together, past which it loses by over_limit; where the "
      "machine has no memory cgroup for it (they need root), the address space of each of its "
      "processes alone; 0 for no limit",
      "pass a variable to isolated players, NAME (its value here) or NAME=VALUE; they get only "
      "PATH, LANG, LC_*, TZ and a private HOME and TMPDIR otherwise (repeat for more)",
      "let each player's processes run while its opponent thinks; by default they are stopped "
      "then, so that they cannot take the processor from the one whose clock runs"};
  static const HelpWords tournament = {
      "the rules of every game, as curling-match",
      "ends per game, 1 to 10 (default 10; 8 in mixed doubles)",
      "thinking time per team per game, in seconds, as curling-match",
      "execution error in metres, as curling-match",
      "how players run, as curling-match",
      "memory of each isolated player in MiB, as curling-match: its processes and its files in "
      "memory together where the machine has memory cgroups; 0: no limit",
      "pass a variable to isolated players, as curling-match (repeat for more)",
      "let each player's processes run while its opponent thinks, as curling-match"};
  return program == GameProgram::kMatch ? match : tournament;
}

}  // namespace

// at() throws std::out_of_range for a name missing from the table.
rules::RuleSet RulesArguments::Rules() const { return rules::RuleSetsByName().at(rules_name); }

int RulesArguments::Ends() const {
  // count() > 0 only when --ends was on the command line. With no option recorded (a null pointer)
  // or none given, the rule set's default is used.
  return ends_option && ends_option->count() > 0 ? ends : rules::DefaultEnds(Rules());
}

std::optional<double> RulesArguments::TimeSeconds() const {
  // It returns nothing rather than the field's starting 0.0, so the game can take its rule set's
  // own time.
  if (time_option && time_option->count() > 0) return time_seconds;
  return std::nullopt;
}

Isolation PlayerArguments::Mode() const { return IsolationModes().at(isolation); }

void PlayerArguments::ApplyTo(GameOptions& options) const {
  options.isolation = Mode();
  options.player_memory_mib = player_memory;
  options.player_env = player_env;
  // Without --ponder, the default, the waiting player is stopped.
  options.stop_waiting_player = !ponder;
}

void AddRulesOptions(CLI::App& app, RulesArguments& arguments, GameProgram program) {
  const HelpWords& words = Words(program);
  cli::AddRules(app, arguments.rules_name, cli::Names(rules::RuleSetsByName()), words.rules)
      ->capture_default_str();
  // The pointer is kept so Ends() can see whether --ends was given.
  arguments.ends_option = app.add_option("--ends", arguments.ends, words.ends)
                              ->check(cli::WholeNumber(1, rules::kMaxEnds));
  arguments.time_option = cli::AddTime(app, arguments.time_seconds, words.time);
  // The noise option is kept so MatchArguments can pass on its text as written instead of
  // reformatting the double.
  arguments.noise_option = cli::AddNoise(app, arguments.noise, words.noise)->capture_default_str();
}

void AddPlayerOptions(CLI::App& app, PlayerArguments& arguments, GameProgram program) {
  const HelpWords& words = Words(program);
  cli::AddIsolation(app, arguments.isolation, cli::Names(IsolationModes()), words.isolation)
      ->capture_default_str();
  cli::AddPlayerMemory(app, arguments.player_memory, words.player_memory)->capture_default_str();
  cli::AddPlayerEnv(app, arguments.player_env, words.player_env);
  // A tournament hides its own files from every game, and takes no others.
  if (program == GameProgram::kMatch)
    app.add_option("--hide", arguments.hidden,
                   "a file or folder that isolated players must not see, such as a tournament's "
                   "results and records (repeat for more); the game's own record, report and "
                   "transcript are hidden from them already")
        ->type_name("PATH");
  cli::AddPonder(app, arguments.ponder, words.ponder);
}

std::vector<std::string> MatchArguments(const RulesArguments& rules,
                                        const PlayerArguments& players) {
  // This needs AddRulesOptions to have run on these arguments first. as<std::string> gives the
  // option's text, so a noise written as 0.25 goes on as "0.25".
  assert(rules.noise_option && rules.time_option);
  // Ends goes on already resolved, the given count or the rule set's default, so every game gets
  // the same number.
  std::vector<std::string> arguments = {"--ends", std::to_string(rules.Ends()), "--noise",
                                        rules.noise_option->as<std::string>()};
  if (rules.Rules() != rules::RuleSet::kStandard)
    arguments.insert(arguments.end(), {"--rules", rules.rules_name});
  if (rules.TimeSeconds())
    arguments.insert(arguments.end(), {"--time", rules.time_option->as<std::string>()});
  // Isolation goes on as its name, and player memory always, even at its default. --hide is never
  // passed on.
  arguments.insert(arguments.end(), {"--isolation", players.isolation, "--player-memory",
                                     std::to_string(players.player_memory)});
  // Each variable becomes its own --player-env pair, in the order given.
  for (const std::string& variable : players.player_env)
    arguments.insert(arguments.end(), {"--player-env", variable});
  if (players.ponder) arguments.push_back("--ponder");
  return arguments;
}

}  // namespace options
