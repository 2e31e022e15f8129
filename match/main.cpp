// curling-match: plays one game between two player programs.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>

#include "cli/cli_checks.h"
#include "cli/exit_status.h"
#include "cli/player_names.h"
#include "cli/shared_options.h"
#include "cli/version.h"
#include "match/analysed_report.h"
#include "match/game.h"
#include "match/scoreboard.h"
#include "options/command_line.h"
#include "options/game_options.h"
#include "process/isolation.h"
#include "process/memory_cgroup.h"
#include "process/player_process.h"
#include "process/stop_signals.h"
#include "protocol/messages.h"
#include "record/kept_record.h"
#include "record/match_record.h"
#include "record/record.h"
#include "record/situation_json.h"
#include "report/report_page.h"
#include "rules/rules.h"
#include "seeds/secret_handover.h"

namespace {

int Usage(const std::string& message) { return cli::Usage("curling-match", message); }

// Fills the seats that -a and -b left empty from the positional players,
// then the bundled player; each command must split and name a program that
// can run. The exit status of bad usage, or nothing when every seat is set.
std::optional<int> SeatPlayers(const std::array<std::string, 2>& positional,
                               std::array<std::string, 2>& commands, options::GameSetup& setup) {
  for (const std::string& command : positional) {
    if (command.empty()) continue;
    std::string* seat = commands[0].empty()   ? &commands[0]
                        : commands[1].empty() ? &commands[1]
                                              : nullptr;
    if (!seat) return Usage("two players are named already: '" + command + "' is one too many");
    *seat = command;
  }
  for (int t = 0; t < 2; ++t) {
    const char team = t == 0 ? 'A' : 'B';
    if (commands[t].empty()) commands[t] = process::ProgramBeside("curling-player");
    setup.players[t].command_line = commands[t];
    setup.players[t].command = process::SplitCommandLine(commands[t]);
    if (setup.players[t].command.empty())
      return Usage(std::string("player ") + team + ": cannot read command line '" + commands[t] +
                   "'");
    std::string problem;
    const std::string& program = setup.players[t].command[0];
    if (process::ResolveProgram(program, problem).empty())
      return Usage(std::string("player ") + team + ": " + program + ": " + problem);
  }
  return std::nullopt;
}

// Sets the game's start from situation `index` of the file at `path` (of
// the game's rules and ends), when a path is given. The exit status of bad
// usage, or nothing.
std::optional<int> StartSituation(const std::string& path, int index, options::GameSetup& setup) {
  if (path.empty()) {
    if (index != 0) return Usage("--start-index needs --start FILE");
    return std::nullopt;
  }
  std::string error;
  const std::vector<rules::Situation> situations =
      record::ReadSituations(path, setup.options.rules, setup.options.ends, error);
  if (situations.empty()) return Usage("--start: " + error);
  if (static_cast<size_t>(index) >= situations.size())
    return Usage("--start-index: " + path + " holds " + std::to_string(situations.size()) +
                 " situations, from 0");
  setup.start = situations[static_cast<size_t>(index)];
  return std::nullopt;
}

// How the game's shots' seeds are made: from the public --seed, else from a
// secret handed over by the program that runs this one (refused when it was
// no secret: `handover_error`), else from a secret drawn now. The exit
// status of bad usage, or nothing.
std::optional<int> SetSeeding(const std::string& seed_text,
                              const std::optional<seeds::Secret>& handed_over,
                              const std::string& handover_error, options::GameOptions& options) {
  if (!handover_error.empty()) return Usage(handover_error);
  if (!seed_text.empty() && handed_over)
    return Usage(std::string("--seed and a secret handed over in ") + seeds::kSecretVariable +
                 ": a game takes one or the other");
  if (!seed_text.empty())
    options.seeding = seeds::Seeding::FromSeed(cli::ParseSeed(seed_text));
  else
    options.seeding = seeds::Seeding::FromSecret(handed_over ? *handed_over : seeds::DrawSecret());
  return std::nullopt;
}

// Isolation: refused when it is required and cannot be had; said once
// when it is wanted and cannot be had, as is a memory limit that can bound
// each process alone. The exit status of a refusal, or nothing.
std::optional<int> SayIsolation(options::Isolation isolation, uint64_t player_memory, bool quiet) {
  if (isolation == options::Isolation::kOff) return std::nullopt;
  const std::string& problem = process::IsolationProblem();
  if (!problem.empty() && isolation == options::Isolation::kRequired) {
    std::cerr << "curling-match: players cannot be isolated here: " << problem << "\n";
    return cli::kExitUsage;
  }
  if (quiet) return std::nullopt;
  if (!problem.empty())
    std::cerr << "curling-match: players are not isolated (" << problem
              << "): they run as this user, unprotected\n";
  else if (player_memory > 0 && !process::MemoryCgroupProblem().empty())
    std::cerr << "curling-match: each process of a player may hold " << player_memory
              << " MiB, not the player as a whole: no memory cgroup ("
              << process::MemoryCgroupProblem() << ")\n";
  return std::nullopt;
}

// A player that its isolated user could not run, or that a folder to hide
// holds, is refused before the game. The exit status of bad usage, or
// nothing.
std::optional<int> CheckIsolatedPlayers(options::Isolation isolation,
                                        const options::GameSetup& setup,
                                        const std::array<std::string, 2>& commands,
                                        const std::vector<std::string>& hidden) {
  if (isolation == options::Isolation::kOff || !process::IsolationProblem().empty())
    return std::nullopt;
  std::error_code no_cwd;
  const std::string workdir = std::filesystem::current_path(no_cwd).string();
  for (int t = 0; t < 2; ++t) {
    std::string problem;
    const std::string program = process::ResolveProgram(setup.players[t].command[0], problem);
    problem = process::IsolatedRunProblem(program);
    if (problem.empty()) problem = process::HidingProblem(hidden, program, workdir);
    if (!problem.empty())
      return Usage(std::string("player ") + (t == 0 ? 'A' : 'B') + " (" +
                   protocol::ShowBytes(commands[t]) + "): " + problem);
  }
  return std::nullopt;
}

// The game about to be played: the players, the options and the start.
void ShowGame(std::ostream& progress, const options::GameSetup& setup,
              const std::array<std::string, 2>& shown, const std::array<std::string, 2>& commands) {
  for (int t = 0; t < 2; ++t) {
    const std::string command = protocol::ShowBytes(commands[t]);
    progress << (t == 0 ? "A: " : "B: ") << shown[t];
    if (shown[t] != command) progress << " (" << command << ")";
    progress << "\n";
  }
  const options::GameOptions& o = setup.options;
  progress << o.ends << " ends" << (o.rules == rules::RuleSet::kStandard ? "" : " of mixed doubles")
           << ", noise " << o.noise << " m, " << match::FormatSeedingAtStart(o.seeding) << "\n";
  if (const auto& start = setup.start)
    progress << "from the situation \"" << protocol::ShowBytes(start->name) << "\": end "
             << start->end + 1 << ", shot " << start->shot + 1 << ", A " << start->score[0] << " - "
             << start->score[1] << " B, hammer " << rules::TeamLetter(start->hammer) << "\n";
  progress << std::flush;
}

// The game over: its result line (--json), else the scoreboard; then a
// secret game's secret, with the scoreboard or, with --json, as progress.
void ShowResult(const rules::GameResult& result, const options::GameSetup& setup,
                const std::array<std::string, 2>& shown, bool json, bool quiet,
                std::ostream& progress) {
  const std::string secret = match::FormatSecretAtEnd(setup.options.seeding);
  if (!json) {
    std::cout << match::FormatScoreboard(result, shown) << secret << std::flush;
    return;
  }
  std::cout << record::LineText(record::ResultLine(result)) << std::endl;
  if (!quiet) progress << secret << std::flush;
}

int Run(int argc, char** argv) {
  // Step 1. A secret handed over, out of the environment before anything
  // else, so that no player started later can find it there.
  std::string handover_error;
  const std::optional<seeds::Secret> handed_over = seeds::TakeHandedOverSecret(handover_error);

  // Step 2. The command line.
  CLI::App app{
      "Plays one game of curling between two player programs and prints the scoreboard.\n"
      "A player is a command line, split as a shell splits words; either defaults to the\n"
      "curling-player next to this program. A is the first player, B the second; B has\n"
      "the hammer in the first end. Players named with -a/-b take their seats first;\n"
      "positional players fill the seats that are left, A before B."};
  std::array<std::string, 2> positional;
  std::string player_a, player_b;
  std::array<std::string, 2> names;
  int game_number = 0;
  std::string start_path;
  int start_index = 0;
  std::string seed_text;
  options::RulesArguments game;
  std::string record_path;
  std::string report_path;
  std::string log_path;
  bool analyse = false;
  int64_t analyse_move_time = 0;
  bool quiet = false;
  bool json = false;
  options::PlayerArguments players;
  app.add_option("PLAYER", positional[0], "first player without a seat option: A, or B with -a")
      ->type_name("CMD");
  app.add_option("OTHER", positional[1], "second player without a seat option: B")
      ->type_name("CMD");
  app.add_option("-a,--player-a", player_a, "command line of player A");
  app.add_option("-b,--player-b", player_b, "command line of player B");
  app.add_option("--name-a", names[0],
                 "name of player A: shown, recorded and labelling its standard error lines "
                 "(default: its program's name, made unique)");
  app.add_option("--name-b", names[1], "name of player B (default: its program's name)");
  app.add_option("--game-number", game_number,
                 "the game's number in a tournament, 1 to 2^31-1: its players' standard error "
                 "lines are labelled \"[game N NAME]\" instead of \"[NAME]\"")
      ->check(cli::WholeNumber(1, std::numeric_limits<int>::max()))
      ->type_name("N");
  app.add_option("--start", start_path,
                 "start the game from a situation of FILE (JSON Lines, one situation a line: "
                 "the end, the score, the hammer, the clocks and the stones; see "
                 "docs/formats/situations.md)")
      ->type_name("FILE");
  app.add_option("--start-index", start_index,
                 "which situation of the --start file, from 0 (default: the first)")
      ->check(cli::WholeNumber(0, std::numeric_limits<int>::max()))
      ->type_name("N");
  options::AddRulesOptions(app, game, options::GameProgram::kMatch);
  cli::AddSeed(app, seed_text,
               "a public game seed, for research and reproducible experiments, never for "
               "competitions: anyone who knows the seed (or guesses it) can predict every shot's "
               "execution error and cancel it. The same seed plays the same game. Without it, "
               "the game draws a secret from the system, which the record and the scoreboard "
               "show only when the game is over");
  app.add_option("--record", record_path, "write the game's record (JSON Lines) to FILE")
      ->type_name("FILE");
  app.add_option("--report", report_path,
                 "write the game's report (one HTML page, as curling-report makes it) to FILE "
                 "when the game ends")
      ->type_name("FILE");
  app.add_flag("--analyse", analyse,
               "with --report: analyse the game when it ends (curling-analyse, beside this "
               "program, on its record) and write the analysed report; the analysis goes "
               "beside the report as NAME.analysis.jsonl");
  cli::AddAnalyseMoveTime(app, analyse_move_time,
                          "the analysis's search work for each shot's best, as a move of MS, "
                          "as curling-analyse --move-time (default: curling-analyse's)");
  app.add_option("--log", log_path,
                 "write a transcript to FILE: every message both ways, with the seconds since "
                 "the game started and the seat, for player authors")
      ->type_name("FILE");
  options::AddPlayerOptions(app, players, options::GameProgram::kMatch);
  cli::AddQuiet(app, quiet,
                "no progress lines and no isolation warning; the scoreboard is still printed");
  cli::AddJson(app, json,
               "print the record's result object as one JSON line instead of the scoreboard; "
               "progress goes to standard error");
  app.footer(std::string("A program that runs curling-match for others (curling-tournament) hands "
                         "it the game's secret\nin the environment variable ") +
             seeds::kSecretVariable +
             " (32 hex digits), which it takes out of its environment\nbefore any player "
             "starts.");
  if (const std::optional<int> done =
          cli::Parse(app, argc, argv, "curling-match", cli::ProgramVersion("curling-match")))
    return *done;

  // Step 3. The players: seats named by option first, then positional ones.
  std::array<std::string, 2> commands = {player_a, player_b};
  options::GameSetup setup;
  if (const auto status = SeatPlayers(positional, commands, setup)) return *status;
  // Unnamed players go by their programs' names, made unique as in a
  // tournament; names given are the user's, kept as they are.
  std::vector<std::string> unique(names.begin(), names.end());
  const std::vector<bool> given = {!names[0].empty(), !names[1].empty()};
  for (size_t t = 0; t < 2; ++t)
    if (!given[t]) unique[t] = cli::ProgramName(setup.players[t].command[0]);
  cli::MakeUnique(unique, given);
  for (size_t t = 0; t < 2; ++t) setup.players[t].name = unique[t];
  setup.game_number = game_number;
  // Names and command lines come from outside: shown escaped, on one line.
  const std::array<std::string, 2> shown = {
      protocol::ShowBytes(rules::ShownName(setup.players[0])),
      protocol::ShowBytes(rules::ShownName(setup.players[1]))};
  setup.options.rules = game.Rules();
  setup.options.ends = game.Ends();
  if (const auto status = StartSituation(start_path, start_index, setup)) return *status;
  setup.options.time_seconds = game.TimeSeconds();
  setup.options.noise = game.noise;
  if (const auto status = SetSeeding(seed_text, handed_over, handover_error, setup.options))
    return *status;
  players.ApplyTo(setup.options);
  const options::Isolation isolation = players.Mode();
  // Step 3b. Isolation, and the players it could not run.
  if (const auto status = SayIsolation(isolation, players.player_memory, quiet)) return *status;
  if (const auto status = CheckIsolatedPlayers(isolation, setup, commands, players.hidden))
    return *status;

  // Step 4. The record and the report; a file that cannot be made is bad
  // usage. The report is made from the record's lines, kept as they go.
  if (analyse && report_path.empty()) return Usage("--analyse writes the report: give --report");
  std::unique_ptr<record::RecordFile> record;
  std::optional<match::ScratchRecord> scratch;
  try {
    if (analyse && record_path.empty()) record_path = scratch.emplace().path();
    if (!record_path.empty()) record = std::make_unique<record::RecordFile>(record_path);
    if (!report_path.empty()) report::WriteReportFile("", report_path);
  } catch (const std::runtime_error& e) {
    return Usage(e.what());
  }
  std::ofstream log;
  if (!log_path.empty()) {
    log.open(log_path, std::ios::binary | std::ios::trunc);
    if (!log) return Usage("cannot write the transcript " + log_path);
  }
  // The game's own files, hidden from its players too.
  std::vector<std::string>& hidden = setup.options.hidden;
  hidden = players.hidden;
  hidden.insert(hidden.end(), {record_path, report_path, log_path});
  std::erase(hidden, std::string());
  std::optional<record::KeptRecord> kept;
  if (!report_path.empty()) kept.emplace(record.get());
  record::RecordSink* sink = kept ? &*kept : static_cast<record::RecordSink*>(record.get());

  // Step 5. The game. With --json, standard output holds the result alone.
  std::ostream& progress = json ? std::cerr : std::cout;
  if (!quiet) ShowGame(progress, setup, shown, commands);
  process::stop::Install();
  try {
    const rules::GameResult result = match::PlayGame(
        setup, sink,
        [&](const match::EndProgress& end) {
          if (!quiet) progress << match::FormatProgress(end) << std::endl;
        },
        log_path.empty() ? nullptr : &log);
    if (log.is_open() && !(log << std::flush))
      std::cerr << "curling-match: the transcript " << log_path << " could not be written\n";
    if (record) record->Close();
    std::optional<std::string> analysis_failure;
    if (kept)
      analysis_failure = match::WriteGameReport(
          record::ReadRecord(kept->lines()), record_path, report_path,
          analyse ? std::optional<int64_t>(analyse_move_time) : std::nullopt);
    ShowResult(result, setup, shown, json, quiet, progress);
    // A stop signal ends it as the signal would have, in the shell's terms.
    if (result.stop_signal != 0) return 128 + result.stop_signal;
    // An analysis asked for and not made is a failure of the run, said last.
    if (analysis_failure) {
      std::cerr << "curling-match: the analysis failed (" << *analysis_failure << "): the report "
                << report_path << " is written without it\n";
      return cli::kExitFailure;
    }
    return cli::kExitDone;
  } catch (const std::exception& e) {
    std::cerr << "curling-match: " << e.what() << "\n"
              << match::FormatSecretAtEnd(setup.options.seeding);
    return cli::kExitFailure;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return cli::Guarded("curling-match", [argc, argv] { return Run(argc, argv); });
}
