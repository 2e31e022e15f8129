// Every program's command line, black box: its --help against the snapshot
// kept in tests/cli/help/, the shared options as the table declares them,
// and one exit status for each kind of ending.
//
// After a deliberate change of a program's options, rewrite the snapshots
// with:
//   CLI_HELP_UPDATE=1 build/bin/cli_programs_tests --gtest_filter='ProgramHelp.*'
// and review the difference (git diff tests/cli/help) before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli/shared_options.h"
#include "tests/cli/held_input.h"

namespace {

namespace fs = std::filesystem;

struct Program {
  const char* snapshot;              // tests/cli/help/NAME.txt
  std::vector<std::string> command;  // the program and its subcommand, if any
};

const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = {
      {"curling-match", {MATCH_PATH}},
      {"curling-tournament", {TOURNAMENT_PATH}},
      {"curling-tournament-ratings", {TOURNAMENT_PATH, "ratings"}},
      {"curling-report", {REPORT_PATH}},
      {"curling-analyse", {ANALYSE_PATH}},
      {"curling-ai", {AI_PATH}},
      {"curling-player", {PLAYER_PATH}},
      {"baseline-draw", {BASELINE_DRAW_PATH}},
      {"baseline-greedy", {BASELINE_GREEDY_PATH}},
      {"baseline-random", {BASELINE_RANDOM_PATH}},
      {"curling-oracle", {ORACLE_PATH}},
      {"curling-oracle-positions", {ORACLE_PATH, "positions"}},
      {"curling-oracle-search", {ORACLE_PATH, "search"}},
      {"curling-regret", {REGRET_PATH}},
  };
  return programs;
}

std::vector<std::string> With(std::vector<std::string> command,
                              const std::vector<std::string>& args) {
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// The help as kept: the default memory of a player, which sanitizer builds
// lift, is written as a placeholder.
std::string Kept(const std::string& help) {
  const std::string option = "--player-memory MIB=";
  std::string kept = help;
  for (size_t at = kept.find(option); at != std::string::npos; at = kept.find(option, at + 1)) {
    // The default and the padding after it, whose width follows the default's.
    const size_t digits = at + option.size();
    const size_t text = kept.find_first_not_of(' ', kept.find_first_not_of("0123456789", digits));
    kept.replace(digits, text - digits, "DEFAULT ");
  }
  return kept;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each program answers --help at once, its input open and silent (a player
// that read it first would wait for ever), and says what its snapshot says.
TEST(ProgramHelp, MatchesItsSnapshotWithoutReadingInput) {
  const bool update = std::getenv("CLI_HELP_UPDATE") != nullptr;
  for (const Program& program : Programs()) {
    const cli_test::Ended help = cli_test::RunWithInputHeld(With(program.command, {"--help"}), 20);
    ASSERT_EQ(help.exit_code, 0) << program.snapshot << ": " << help.err;
    EXPECT_TRUE(help.err.empty()) << program.snapshot << ": " << help.err;
    const fs::path file = fs::path(HELP_DIR) / (std::string(program.snapshot) + ".txt");
    if (update) {
      std::ofstream(file, std::ios::binary) << Kept(help.out);
      continue;
    }
    ASSERT_TRUE(fs::exists(file)) << file << " is missing: see the top of this file";
    EXPECT_EQ(Kept(help.out), ReadFile(file))
        << program.snapshot << "'s --help differs from " << file
        << ": rewrite the snapshots as the top of this file says, if the change was meant";
  }
}

// The option lines of a help text, by the option's spellings (its first
// word): the rest of its line, and of the lines that go on with its
// description.
std::map<std::string, std::string> OptionLines(const std::string& help) {
  std::map<std::string, std::string> lines;
  std::string* last = nullptr;
  std::istringstream in(help);
  for (std::string line; std::getline(in, line);) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string::npos || start == 0) {
      last = nullptr;
    } else if (line[start] == '-') {
      const size_t end = std::min(line.find(' ', start), line.size());
      last = &lines[line.substr(start, end - start)];
      *last = line.substr(end);
    } else if (last != nullptr) {
      *last += " " + line.substr(start);
    }
  }
  return lines;
}

// Every shared option, in every program that takes it, reads as the table
// says: its spelling (-o,--output; the tournament's --results after it), its
// type and its range; and each program takes the shared options it should.
TEST(ProgramHelp, SharedOptionsReadAsTheTableSays) {
  const std::map<std::string, std::set<std::string>> takes = {
      {"curling-match",
       {"--seed", "--analyse-move-time", "--noise", "--time", "--player-memory", "--player-env",
        "--ponder", "--quiet", "--json", "--rules", "--isolation"}},
      {"curling-tournament",
       {"--seed", "-o,--output", "--concurrency", "--noise", "--time", "--player-memory",
        "--player-env", "--ponder", "--records", "--quiet", "--json", "--rules", "--isolation"}},
      {"curling-tournament-ratings", {"--seed", "--json"}},
      {"curling-report", {"-o,--output", "--records", "--quiet"}},
      {"curling-analyse",
       {"-o,--output", "--move-time", "--threads", "--seed", "--concurrency", "--quiet"}},
      {"curling-ai", {"--seed", "--threads", "--move-time", "--noise"}},
      {"baseline-random", {"--seed"}},
      {"curling-oracle-positions", {"-o,--output"}},
      {"curling-oracle-search", {"-o,--output", "--threads", "--seed", "--noise"}},
  };
  for (const Program& program : Programs()) {
    const cli_test::Ended help = cli_test::RunWithInputHeld(With(program.command, {"--help"}), 20);
    ASSERT_EQ(help.exit_code, 0) << program.snapshot;
    const std::map<std::string, std::string> lines = OptionLines(help.out);
    const auto expected = takes.find(program.snapshot);
    std::set<std::string> found;
    for (const cli::SharedOption& row : cli::SharedOptions()) {
      const std::string names(row.names);
      const std::string long_name = names.substr(names.rfind(',') + 1);
      for (const auto& [spelling, rest] : lines) {
        // The line that holds the option, by any of its spellings.
        if ((spelling + ",").find(long_name + ",") == std::string::npos) continue;
        found.insert(names);
        const std::string where = std::string(program.snapshot) + " " + long_name;
        EXPECT_TRUE(spelling == names || spelling == names + ",--results")
            << where << ": " << spelling;
        // The type, alone or with the default: " MS " or " MS=200".
        if (!row.type_name.empty()) {
          const std::string type = " " + std::string(row.type_name);
          EXPECT_EQ(rest.substr(0, type.size()), type) << where << ":" << rest;
          EXPECT_NE(std::string(" =").find(rest.at(type.size())), std::string::npos)
              << where << ":" << rest;
        }
        const std::string range = cli::RangeText(row);
        if (!range.empty()) {
          EXPECT_NE(rest.find("(" + range + ")"), std::string::npos) << where << ":" << rest;
        }
      }
    }
    EXPECT_EQ(found, expected == takes.end() ? std::set<std::string>{} : expected->second)
        << program.snapshot;
  }
}

// How every program ends on bad usage, a mistyped option (with the option
// meant), an input file that is not there, and --version: one status each,
// the program's own name on its line.
TEST(ProgramExit, EachKindOfEndingHasOneStatusInEveryProgram) {
  const std::string none = "/no/such/file.jsonl";
  // A file that is there, where a program checks that its input file is.
  const std::string some = std::string(HELP_DIR) + "/curling-match.txt";
  struct Case {
    std::vector<std::string> command;
    std::vector<std::string> args;
    int status;
    std::string said;  // on standard error
  };
  const std::string match = MATCH_PATH, tournament = TOURNAMENT_PATH, report = REPORT_PATH,
                    analyse = ANALYSE_PATH, ai = AI_PATH, player = PLAYER_PATH,
                    draw = BASELINE_DRAW_PATH, greedy = BASELINE_GREEDY_PATH,
                    random = BASELINE_RANDOM_PATH, oracle = ORACLE_PATH, regret = REGRET_PATH;
  const Case cases[] = {
      // A mistyped option: the one meant, in the usage line.
      {{match},
       {"--seeed", "3"},
       2,
       "curling-match: The following argument was not expected: "
       "--seeed (did you mean --seed?)"},
      {{tournament}, {draw, random, "--gmaes", "4"}, 2, "(did you mean --games?)"},
      {{tournament, "ratings"}, {"--anchr", some}, 2, "(did you mean --anchor?)"},
      {{report}, {"--ouput", "x.html", "r.jsonl"}, 2, "(did you mean --output?)"},
      {{analyse}, {"--move-tim", "50", "r.jsonl"}, 2, "(did you mean --move-time?)"},
      {{ai},
       {"--move-tim", "50"},
       2,
       "curling-ai: The following arguments were not expected: "
       "50 --move-tim (did you mean --move-time?)"},
      {{draw},
       {"--versoin"},
       2,
       "baseline-draw: The following argument was not expected: "
       "--versoin (did you mean --version?)"},
      {{greedy}, {"--hepl"}, 2, "(did you mean --help?)"},
      {{random}, {"--sed", "3"}, 2, "(did you mean --seed?)"},
      {{oracle},
       {"search", some, "-o", "a.jsonl", "--thread", "2"},
       2,
       "(did you mean --threads?)"},
      {{regret}, {"--eahc", some, "p"}, 2, "(did you mean --each?)"},
      // An unknown option far from every other: refused, no guess.
      {{match},
       {"--frobnicate"},
       2,
       "curling-match: The following argument was not expected: "
       "--frobnicate\nRun with --help"},
      {{ai}, {"--frobnicate"}, 2, "not expected: --frobnicate\n"},
      {{player}, {"--frobnicate"}, 2, "takes no arguments but --help and --version"},
      // An input file that is not there: bad input, before any work.
      {{match}, {"--start", none}, 2, none},
      {{tournament}, {draw, random, "--suite", none}, 2, none},
      {{tournament}, {"merge", none}, 2, none},
      {{tournament, "ratings"}, {none}, 2, none},
      {{report}, {none}, 2, none},
      {{analyse}, {none}, 2, none},
      {{oracle}, {"positions", none, "-o", "p.jsonl"}, 2, none},
      {{oracle}, {"search", none, "-o", "a.jsonl"}, 2, none},
      {{regret}, {none, draw}, 2, none},
      // A value out of the table's range, in each program that takes it.
      {{analyse}, {"--move-time", "3600001", "r.jsonl"}, 2, "must be from 1 to 3600000"},
      {{ai}, {"--move-time", "0"}, 2, "must be from 1 to 3600000"},
      {{match}, {"--analyse-move-time", "0"}, 2, "must be from 1 to 3600000"},
      {{ai}, {"--noise", "2.5"}, 2, "is above 2"},
      {{match}, {"--noise", "2.5"}, 2, "is above 2"},
      {{analyse}, {"--concurrency", "1025", "r.jsonl"}, 2, "must be from 1 to 1024"},
      // --version: the program's name and number, status 0.
      {{match}, {"--version"}, 0, ""},
      {{ai}, {"--version"}, 0, ""},
      {{player}, {"--version"}, 0, ""},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> argv = With(c.command, c.args);
    const cli_test::Ended ended = cli_test::RunWithInputHeld(argv, 20);
    const std::string where = argv[0].substr(argv[0].rfind('/') + 1) + " " + c.args[0];
    EXPECT_EQ(ended.exit_code, c.status) << where << ": " << ended.err;
    EXPECT_NE(ended.err.find(c.said), std::string::npos) << where << ": " << ended.err;
    if (c.status == 0) {
      // The program that answered is the one run.
      EXPECT_EQ(ended.out.rfind(argv[0].substr(argv[0].rfind('/') + 1) + " ", 0), 0u)
          << where << ": " << ended.out;
    } else {
      EXPECT_TRUE(ended.out.empty()) << where << ": " << ended.out;
    }
  }
}

// curling-report --quiet: the page written, nothing said; without it, the
// page's name.
TEST(ProgramQuiet, ReportWritesThePageAndSaysNothing) {
  const fs::path folder = fs::path(::testing::TempDir()) / "cli_report_quiet";
  fs::create_directories(folder);
  const fs::path record = folder / "game.jsonl";
  const cli_test::Ended game = cli_test::RunWithInputHeld(
      {MATCH_PATH, BASELINE_DRAW_PATH, BASELINE_RANDOM_PATH, "--ends", "1", "--seed", "2",
       "--isolation", "off", "--quiet", "--record", record.string()},
      60);
  ASSERT_EQ(game.exit_code, 0) << game.err;
  // Both players threw: the scoreboard shows a stone of each.
  ASSERT_NE(ReadFile(record).find("\"type\":\"result\""), std::string::npos);
  for (const bool quiet : {true, false}) {
    const fs::path page = folder / (quiet ? "quiet.html" : "said.html");
    std::vector<std::string> argv = {REPORT_PATH, record.string(), "-o", page.string()};
    if (quiet) argv.push_back("--quiet");
    const cli_test::Ended report = cli_test::RunWithInputHeld(argv, 60);
    EXPECT_EQ(report.exit_code, 0) << report.err;
    EXPECT_EQ(report.out, quiet ? "" : page.string() + "\n");
    EXPECT_TRUE(report.err.empty()) << report.err;
    EXPECT_GT(fs::file_size(page), 1000u) << page;
  }
}

}  // namespace
