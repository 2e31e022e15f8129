// The command line's shared parts as functions: the option meant by a
// mistyped one, the names players go by, and the table of shared options
// against the checks that it sets.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "cli/player_names.h"
#include "cli/shared_options.h"
#include "cli/suggestion.h"

namespace {

// An adjacent swap counts as one edit, as "--gmaes" and "ab"/"ba" show, and each insertion,
// deletion or substitution also counts one. Traced: "--x" to "--json" keeps "--", changes x to j
// and inserts s, o and n, giving 4.
TEST(EditDistance, CountsEachEditOnce) {
  const struct {
    const char* a;
    const char* b;
    size_t distance;
  } cases[] = {
      {"--games", "--games", 0},
      {"--gmaes", "--games", 1},  // two letters swapped
      {"--move-tim", "--move-time", 1},
      {"--move-time", "--move-tim", 1},
      {"--sed", "--seed", 1},
      {"--jsno", "--json", 1},
      {"kitten", "sitting", 3},
      {"", "abc", 3},
      {"abc", "", 3},
      {"--quiet", "--quite", 1},
      {"--threads", "--thread", 1},
      {"ab", "ba", 1},
      {"--x", "--json", 4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cli::EditDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

// Each one-edit slip maps to its option, while "--gam" (two inserts short of "--games") and
// "--move-timeout" (three past "--move-time") get nothing. The cases put the cutoff between one
// edit and two, and an empty string means no suggestion.
TEST(Closest, SuggestsOnlyAnOptionNearEnoughToBeMeant) {
  const std::vector<std::string> known = {"--games", "--gauntlet", "--seed",  "--move-time",
                                          "--json",  "--quiet",    "--output"};
  const std::pair<const char*, const char*> cases[] = {
      {"--gmaes", "--games"}, {"--move-tim", "--move-time"},
      {"--sed", "--seed"},    {"--jsno", "--json"},
      {"--quite", "--quiet"}, {"--ouput", "--output"},
      {"--frobnicate", ""},   {"--x", ""},
      {"--gam", ""},          {"--move-timeout", ""},
      {"--seeds", "--seed"},
  };
  for (const auto& [typed, meant] : cases) EXPECT_EQ(cli::Closest(typed, known), meant) << typed;
}

// A suggestion comes only for the argument the error names, when it is a mistyped long option of
// the app or of a subcommand given before it. Nothing is suggested for a bad value, a far-off
// word, anything after "--" or a short option.
TEST(DidYouMean, NamesTheOptionMeantForAnUnknownOneTheErrorNames) {
  CLI::App app{"test"};
  int games = 0;
  std::string seed;
  app.add_option("--games", games);
  auto* sub = app.add_subcommand("search", "");
  sub->add_option("--threads", games);
  cli::AddSeed(app, seed, "seed");
  // In the second case the text after "=" in "--sed=3" does not stop it matching --seed. The last
  // case names --seed, so the mistyped --gmaes also in args gets no suggestion.
  const struct {
    std::vector<std::string> args;
    const char* error;
    const char* said;
  } cases[] = {
      {{"--gmaes", "4"},
       "The following argument was not expected: --gmaes",
       " (did you mean --games?)"},
      {{"--move-tim=5", "--sed=3"}, "not expected: --sed=3", " (did you mean --seed?)"},
      {{"search", "--thread", "2"}, "not expected: --thread", " (did you mean --threads?)"},
      // A known option's bad value, an unknown word far from every option,
      // a player's own arguments after "--" and a short option: no guess.
      {{"--games", "x"}, "--games: Value x could not be converted", ""},
      {{"--frobnicate"}, "not expected: --frobnicate", ""},
      {{"--", "--gmaes"}, "not expected: --gmaes", ""},
      {{"-g"}, "not expected: -g", ""},
      // An argument that the error does not name is not what went wrong.
      {{"--gmaes", "4"}, "--seed: '-1' must be a whole number", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cli::DidYouMean(app, c.args, c.error), c.said) << c.error;
}

// A later duplicate takes the lowest suffix from 2 up that no name in the whole list holds,
// earlier or later. With "a","a","a-2", the second "a" skips "a-2" and becomes "a-3".
TEST(MakeUnique, LaterHoldersOfANameGetTheNextFreeSuffix) {
  const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
      {{"x", "y"}, {"x", "y"}},
      {{"curling-ai", "curling-ai"}, {"curling-ai", "curling-ai-2"}},
      {{"a", "a", "a"}, {"a", "a-2", "a-3"}},
      // A suffixed name that a player holds already is skipped.
      {{"a", "a", "a-2"}, {"a", "a-3", "a-2"}},
      {{"a-2", "a", "a"}, {"a-2", "a", "a-3"}},
  };
  for (const auto& [given, unique] : cases) {
    std::vector<std::string> names = given;
    cli::MakeUnique(names);
    EXPECT_EQ(names, unique) << given.front();
  }
}

// A name marked as given stays as it is, and an unmarked one that clashes with it takes the suffix
// even when it comes first. Two given names stay equal. In {"a","a-2","a"}, the last "a" skips the
// given "a-2" and becomes "a-3".
TEST(MakeUnique, NamesGivenStayAsTheyAreAndOthersMakeWay) {
  const struct {
    std::vector<std::string> names;
    std::vector<bool> given;
    std::vector<std::string> unique;
  } cases[] = {
      // A program's name that a later player was given: the unnamed one makes way.
      {{"curling-ai", "curling-ai"}, {false, true}, {"curling-ai-2", "curling-ai"}},
      {{"curling-ai", "curling-ai"}, {true, false}, {"curling-ai", "curling-ai-2"}},
      // Two given alike: the user's choice.
      {{"same", "same"}, {true, true}, {"same", "same"}},
      {{"a", "a-2", "a"}, {false, true, false}, {"a", "a-2", "a-3"}},
      {{"x", "y"}, {false, false}, {"x", "y"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names = c.names;
    cli::MakeUnique(names, c.given);
    EXPECT_EQ(names, c.unique) << c.names.front();
  }
}

// The result is the part after the last slash, or the whole string when there is none.
TEST(ProgramName, IsTheProgramsFileName) {
  EXPECT_EQ(cli::ProgramName("/opt/curling/bin/curling-ai"), "curling-ai");
  EXPECT_EQ(cli::ProgramName("./baseline-draw"), "baseline-draw");
  EXPECT_EQ(cli::ProgramName("curling-player"), "curling-player");
}

// Each ranged option of the table, added to an app: its bounds are taken,
// a value past each refused, and its help says the range it checks.
TEST(SharedOptions, EachRangeSaidIsTheRangeChecked) {
  // Each adder returns the option it made, so its name and description can be checked after the
  // values it must take and refuse.
  struct Case {
    const char* name;
    std::function<CLI::Option*(CLI::App&)> add;
    std::vector<const char*> taken;
    std::vector<const char*> refused;
    const char* range;
  };
  // The adders bind to these by reference. Two seed rows run the string and uint64_t forms of
  // AddSeed against the same bounds, and only the string row lists "1.5" and "".
  std::string text;
  uint64_t seed = 0;
  int64_t ms = 0;
  int count = 0;
  double number = 0.0;
  uint64_t mib = 0;
  const Case cases[] = {
      {"--seed",
       [&](CLI::App& a) { return cli::AddSeed(a, text, "x"); },
       {"0", "18446744073709551615"},
       {"-1", "18446744073709551616", "1.5", ""},
       "0 to 2^64-1"},
      {"--seed",
       [&](CLI::App& a) { return cli::AddSeed(a, seed, "x"); },
       {"0", "18446744073709551615"},
       {"-1", "18446744073709551616"},
       "0 to 2^64-1"},
      {"--move-time",
       [&](CLI::App& a) { return cli::AddMoveTime(a, ms, "x"); },
       {"1", "3600000"},
       {"0", "3600001", "-5", "1.5"},
       "1 to 3600000"},
      {"--analyse-move-time",
       [&](CLI::App& a) { return cli::AddAnalyseMoveTime(a, ms, "x"); },
       {"1", "3600000"},
       {"0", "3600001"},
       "1 to 3600000"},
      {"--threads",
       [&](CLI::App& a) { return cli::AddThreads(a, count, "x"); },
       {"1", "64"},
       {"0", "65"},
       "1 to 64"},
      {"--concurrency",
       [&](CLI::App& a) { return cli::AddConcurrency(a, count, "x"); },
       {"1", "1024"},
       {"0", "1025"},
       "1 to 1024"},
      {"--noise",
       [&](CLI::App& a) { return cli::AddNoise(a, number, "x"); },
       {"0", "2", "0.05"},
       {"-0.001", "2.001", "nan", "inf"},
       "0 to 2"},
      {"--time",
       [&](CLI::App& a) { return cli::AddTime(a, number, "x"); },
       {"0.001", "10000000"},
       {"0.0009", "10000001"},
       "0.001 to 10000000"},
      {"--player-memory",
       [&](CLI::App& a) { return cli::AddPlayerMemory(a, mib, "x"); },
       {"0", "1073741824"},
       {"-1", "1073741825"},
       "0 to 1073741824"},
  };
  for (const Case& c : cases) {
    for (const char* value : c.taken) {
      CLI::App app{"test"};
      c.add(app);
      // CLI11's parse of a vector reads it from the back, so the value comes before the option
      // name.
      EXPECT_NO_THROW(app.parse(std::vector<std::string>{value, c.name})) << c.name << " " << value;
    }
    for (const char* value : c.refused) {
      CLI::App app{"test"};
      c.add(app);
      // Each refused value must raise ValidationError itself, even a non-number such as "1.5" for
      // --move-time, so an error of any other type fails here.
      EXPECT_THROW(app.parse(std::vector<std::string>{value, c.name}), CLI::ValidationError)
          << c.name << " " << value;
    }
    // The description must be the given text with the checked range appended in brackets.
    CLI::App app{"test"};
    const CLI::Option* option = c.add(app);
    EXPECT_EQ(option->get_description(), std::string("x (") + c.range + ")") << c.name;
    EXPECT_EQ(option->get_name(), c.name);
  }
}

// The table itself: one row per spelling, each type named, each range a
// range.
TEST(SharedOptions, TableHasOneRowPerSpellingAndSoundRanges) {
  std::set<std::string> names;
  for (const cli::SharedOption& row : cli::SharedOptions()) {
    // insert returns false for a spelling seen before, so a duplicate row fails here.
    EXPECT_TRUE(names.insert(std::string(row.names)).second) << row.names;
    EXPECT_TRUE(row.names.starts_with("-")) << row.names;
    // A row has an empty type name exactly when it is a flag.
    EXPECT_EQ(row.type_name.empty(), row.values == cli::Values::kFlag) << row.names;
    // Whole and number rows need low strictly below high, and other kinds are not checked.
    if (row.values == cli::Values::kWhole || row.values == cli::Values::kNumber) {
      EXPECT_LT(row.low, row.high) << row.names;
    }
  }
}

}  // namespace
