// A game's options on a command line, declared once for curling-match and
// curling-tournament: the rules (--rules, --ends, --time, --noise) and how
// players run (--isolation, --player-memory, --player-env, curling-match's
// --hide, --ponder), with the words of their help in each program; and the
// arguments that hand them on from a tournament to each of its games.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "options/game_options.h"
#include "rules/rule_set.h"
#include "rules/rules.h"

namespace options {

// The program that declares them: the options are the same, their help
// words each program's own (a tournament's say "as curling-match").
enum class GameProgram { kMatch, kTournament };

// --rules, --ends, --time and --noise as the command line gave them.
struct RulesArguments {
  std::string rules_name = RuleSetName(rules::RuleSet::kStandard);
  int ends = 0;
  double time_seconds = 0.0;
  double noise = rules::kDefaultNoise;
  // Set by AddRulesOptions: whether --ends and --time were given, and the
  // texts as given.
  const CLI::Option* ends_option = nullptr;
  const CLI::Option* time_option = nullptr;
  const CLI::Option* noise_option = nullptr;

  rules::RuleSet Rules() const;
  // The ends given, else the rule set's.
  int Ends() const;
  // The time given; else nothing, for the rule set's default.
  std::optional<double> TimeSeconds() const;
};

// --isolation, --player-memory, --player-env, --hide and --ponder.
struct PlayerArguments {
  std::string isolation = "auto";
  uint64_t player_memory = kDefaultPlayerMemoryMiB;
  std::vector<std::string> player_env;
  std::vector<std::string> hidden;  // curling-match's --hide
  bool ponder = false;

  Isolation Mode() const;
  // Sets the options' isolation, player memory, player environment and
  // whether the waiting player is stopped; the hidden files are the
  // program's to gather.
  void ApplyTo(GameOptions& options) const;
};

// The options, added to `app` in the order that --help lists them.
void AddRulesOptions(CLI::App& app, RulesArguments& arguments, GameProgram program);
void AddPlayerOptions(CLI::App& app, PlayerArguments& arguments, GameProgram program);

// The arguments of curling-match that play a tournament's games under these
// options: --ends and --noise always; --rules for rules other than standard,
// so that a standard game's command line stays as it was; --time when given;
// then --isolation, --player-memory, each --player-env and --ponder.
// Numbers go on as they were written.
std::vector<std::string> MatchArguments(const RulesArguments& rules,
                                        const PlayerArguments& players);

}  // namespace options
