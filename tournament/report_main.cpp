// curling-report: the match report of a record, as one HTML page, or a
// tournament's page from its results file (hence here, above both).
#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>

#include "cli/cli_checks.h"
#include "cli/exit_status.h"
#include "cli/shared_options.h"
#include "cli/version.h"
#include "record/match_record.h"
#include "report/report_page.h"
#include "tournament/tournament_page.h"

namespace {

// The record's name with .html in place of its extension.
std::string DefaultOutput(const std::string& record) {
  // The dot counts as an extension only when it lies in the last path component and is not that
  // component's first character. So "runs/g1.jsonl" (slash 4, dot 7 > 5) gives "runs/g1.html",
  // "dir.d/rec" (dot 3 before slash 5) gives "dir.d/rec.html", and "dir/.rec" (dot 4, not > 4)
  // gives "dir/.rec.html".
  const size_t slash = record.find_last_of('/');
  const size_t dot = record.find_last_of('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_extension ? record.substr(0, dot) : record) + ".html";
}

// Input that is wrong returns kExitUsage, a page that cannot be written returns kExitFailure, and
// success returns kExitDone after printing the output's name.
int Run(int argc, char** argv) {
  // Step 1. The command line.
  CLI::App app{
      "Writes the report of a match record (curling-match --record) as one HTML page that\n"
      "any browser opens without a network: the scoreboard, every shot on the sheet with\n"
      "the path of each stone that moved, and the thinking times. A record that stops\n"
      "without its result (a referee killed mid-game) is shown up to its last shot."};
  std::string record_path;
  std::string output;
  std::string records;
  std::string analysis_path;
  app.add_option("RECORD", record_path,
                 "the match record (JSON Lines), or a tournament's results file")
      ->required();
  cli::AddOutput(app, output, "the page to write (default: RECORD with .html)");
  cli::AddRecords(app, records,
                  "a tournament's records folder (its --records): each game's report is "
                  "written beside its record and linked from the tournament's page")
      ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
  app.add_option("--analysis", analysis_path,
                 "the game's analysis (curling-analyse's file): the page adds the chance to win "
                 "over the game, every shot's mark, the best shots and each player's summary")
      ->type_name("FILE");
  bool quiet = false;
  cli::AddQuiet(app, quiet,
                "print nothing when the page is written (by default its name, and with --records "
                "the count of game reports)");
  app.footer(
      "Given a tournament's results file (curling-tournament --results), writes the\n"
      "tournament's page: its table, its rating list and its games.");
  // A value here is the exit status to end with at once; an empty one means the command line is
  // good and the run goes on.
  if (const std::optional<int> done =
          cli::Parse(app, argc, argv, "curling-report", cli::ProgramVersion("curling-report")))
    return *done;
  // The default is taken from the positional argument, so it applies both to a results file and to
  // a record.
  if (output.empty()) output = DefaultOutput(record_path);

  // Step 2. A tournament's results: its page, and its games' reports.
  if (tournament::IsResultsFile(record_path)) {
    // The analysis describes a single game, so it is refused for a tournament before any work is
    // done.
    if (!analysis_path.empty()) {
      std::cerr << "curling-report: --analysis is for a game's record\n";
      return cli::kExitUsage;
    }
    // ReportError is caught first and gets kExitFailure; any other exception is reported against
    // the results file and gets kExitUsage.
    try {
      const tournament::TournamentPageFiles files =
          tournament::TournamentPage(record_path, records, output);
      report::WriteReportFile(files.page, output);
      // The summary goes to stderr so that stdout holds only the page's name. It prints only when
      // --records was given, and the unreadable and foreign counts appear only when nonzero.
      if (!records.empty() && !quiet)
        std::cerr << "curling-report: " << files.game_reports << " game reports in " << records
                  << (files.unreadable_records > 0
                          ? " (" + std::to_string(files.unreadable_records) +
                                " records unreadable: not linked)"
                          : std::string())
                  << (files.foreign_records > 0
                          ? " (" + std::to_string(files.foreign_records) +
                                " records of other games, another run's: not linked)"
                          : std::string())
                  << "\n";
    } catch (const report::ReportError& e) {
      std::cerr << "curling-report: " << e.what() << "\n";
      return cli::kExitFailure;
    } catch (const std::exception& e) {
      std::cerr << "curling-report: " << record_path << ": " << e.what() << "\n";
      return cli::kExitUsage;
    }
    if (!quiet) std::cout << output << "\n";
    return cli::kExitDone;
  }
  // This check is reached only for a game record, because the tournament branch returns above.
  if (!records.empty()) {
    std::cerr << "curling-report: --records is for a tournament's results file\n";
    return cli::kExitUsage;
  }

  // Step 3. The record; anything that is not one is refused in one line.
  record::MatchRecord record;
  try {
    // Only NotARecord is caught and turned into a usage status; any other exception goes up to
    // cli::Guarded in main.
    record = record::ReadRecord(record::RecordLines(record_path));
  } catch (const record::NotARecord& e) {
    std::cerr << "curling-report: " << record_path << ": " << e.what() << "\n";
    return cli::kExitUsage;
  }

  // Step 4. The analysis, refused unless it is this record's.
  std::optional<report::GameAnalysis> analysis;
  if (!analysis_path.empty()) {
    try {
      analysis = report::ReadAnalysis(analysis_path);
      // Reading and matching both report a BadAnalysis, so an analysis of another game is refused
      // exactly like an unreadable one, naming the analysis file.
      report::CheckAnalysisOf(*analysis, record, record_path);
    } catch (const report::BadAnalysis& e) {
      std::cerr << "curling-report: " << analysis_path << ": " << e.what() << "\n";
      return cli::kExitUsage;
    }
  }

  // Step 5. The page.
  try {
    // The ReportPage overload depends on whether an analysis was given; without one, the page has
    // no analysis parts.
    report::WriteReportFile(
        analysis ? report::ReportPage(record, *analysis) : report::ReportPage(record), output);
  } catch (const report::ReportError& e) {
    std::cerr << "curling-report: " << e.what() << "\n";
    return cli::kExitFailure;
  }
  if (!quiet) std::cout << output << "\n";
  return cli::kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  // Exceptions that Run does not catch, such as those outside the handled types in steps 3 to 5,
  // reach cli::Guarded under the program's name.
  return cli::Guarded("curling-report", [argc, argv] { return Run(argc, argv); });
}
