// A game's options on the command line: what each program's declarations
// read, and the arguments that carry a tournament's options to its games,
// read back by curling-match's declarations as the same game.
#include "options/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace options {
namespace {

// The options of one program's command line, with the app that read them:
// what was given is the app's to say.
struct Parsed {
  CLI::App app;
  RulesArguments rules;
  PlayerArguments players;
};

// `arguments` as `program` reads them; false when it refuses them.
bool Parse(GameProgram program, const std::vector<std::string>& arguments, Parsed& parsed) {
  AddRulesOptions(parsed.app, parsed.rules, program);
  AddPlayerOptions(parsed.app, parsed.players, program);
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    parsed.app.parse(reversed);
  } catch (const CLI::ParseError&) {
    return false;
  }
  return true;
}

TEST(GameOptionsCommandLine, ATournamentsOptionsReachEachGameAsGiven) {
  const std::string memory = std::to_string(kDefaultPlayerMemoryMiB);
  struct Case {
    std::vector<std::string> tournament;
    std::vector<std::string> match;  // the arguments of each game
  };
  const Case cases[] = {
      {{}, {"--ends", "10", "--noise", "0.145", "--isolation", "auto", "--player-memory", memory}},
      {{"--rules", "mixed-doubles"},
       {"--ends", "8", "--noise", "0.145", "--rules", "mixed-doubles", "--isolation", "auto",
        "--player-memory", memory}},
      {{"--rules", "standard", "--ends", "3", "--time", "12.50", "--noise", "0.1000"},
       {"--ends", "3", "--noise", "0.1000", "--time", "12.50", "--isolation", "auto",
        "--player-memory", memory}},
      {{"--isolation", "off", "--player-memory", "0", "--player-env", "A=1", "--player-env", "B",
        "--ponder"},
       {"--ends", "10", "--noise", "0.145", "--isolation", "off", "--player-memory", "0",
        "--player-env", "A=1", "--player-env", "B", "--ponder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.tournament));
    Parsed tournament;
    ASSERT_TRUE(Parse(GameProgram::kTournament, c.tournament, tournament));
    const std::vector<std::string> arguments = MatchArguments(tournament.rules, tournament.players);
    EXPECT_EQ(arguments, c.match);

    // curling-match reads them as the same game, its players run the same way.
    Parsed match;
    ASSERT_TRUE(Parse(GameProgram::kMatch, arguments, match));
    EXPECT_EQ(match.rules.Rules(), tournament.rules.Rules());
    EXPECT_EQ(match.rules.Ends(), tournament.rules.Ends());
    EXPECT_EQ(match.rules.TimeSeconds(), tournament.rules.TimeSeconds());
    EXPECT_EQ(match.rules.noise, tournament.rules.noise);
    GameOptions in_match, in_tournament;
    match.players.ApplyTo(in_match);
    tournament.players.ApplyTo(in_tournament);
    EXPECT_EQ(in_match.isolation, in_tournament.isolation);
    EXPECT_EQ(in_match.player_memory_mib, in_tournament.player_memory_mib);
    EXPECT_EQ(in_match.player_env, in_tournament.player_env);
    EXPECT_EQ(in_match.stop_waiting_player, in_tournament.stop_waiting_player);
  }
}

TEST(GameOptionsCommandLine, DefaultsFollowTheRuleSet) {
  struct Case {
    std::vector<std::string> arguments;
    rules::RuleSet rules;
    int ends;
    std::optional<double> time;
  };
  const Case cases[] = {
      {{}, rules::RuleSet::kStandard, rules::kStandardEnds, std::nullopt},
      {{"--rules", "mixed-doubles"}, rules::RuleSet::kMixedDoubles, 8, std::nullopt},
      {{"--rules", "mixed-doubles", "--ends", "10", "--time", "0.5"},
       rules::RuleSet::kMixedDoubles,
       10,
       0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    Parsed parsed;
    ASSERT_TRUE(Parse(GameProgram::kMatch, c.arguments, parsed));
    EXPECT_EQ(parsed.rules.Rules(), c.rules);
    EXPECT_EQ(parsed.rules.Ends(), c.ends);
    EXPECT_EQ(parsed.rules.TimeSeconds(), c.time);
    GameOptions options;
    parsed.players.ApplyTo(options);
    EXPECT_EQ(options.isolation, Isolation::kWherePossible);
    EXPECT_EQ(options.player_memory_mib, kDefaultPlayerMemoryMiB);
    EXPECT_TRUE(options.stop_waiting_player);
  }
}

TEST(GameOptionsCommandLine, OnlyTheMatchTakesFilesToHide) {
  Parsed match, tournament;
  ASSERT_TRUE(Parse(GameProgram::kMatch, {"--hide", "a", "--hide", "b"}, match));
  EXPECT_EQ(match.players.hidden, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(Parse(GameProgram::kTournament, {"--hide", "a"}, tournament));
  // Values out of range are refused by both.
  for (const GameProgram program : {GameProgram::kMatch, GameProgram::kTournament})
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--ends", "11"},
                                                {"--rules", "chess"},
                                                {"--isolation", "on"},
                                                {"--time", "0"}}) {
      Parsed parsed;
      EXPECT_FALSE(Parse(program, bad, parsed)) << testing::PrintToString(bad);
    }
}

}  // namespace
}  // namespace options
