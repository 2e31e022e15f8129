// curling-report: the match report of a record, as one HTML page.
#include <CLI/CLI.hpp>
#include <iostream>

#include "cli/cli_checks.h"
#include "cli/version.h"
#include "record/match_record.h"
#include "report/report_page.h"

namespace {

// The record's name with .html in place of its extension.
std::string DefaultOutput(const std::string& record) {
  const size_t slash = record.find_last_of('/');
  const size_t dot = record.find_last_of('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_extension ? record.substr(0, dot) : record) + ".html";
}

int Run(int argc, char** argv) {
  // Step 1. The command line.
  CLI::App app{
      "Writes the report of a match record (curling-match --record) as one HTML page that\n"
      "any browser opens without a network: the scoreboard, every shot on the sheet with\n"
      "the path of each stone that moved, and the thinking times. A record that stops\n"
      "without its result (a referee killed mid-game) is shown up to its last shot."};
  std::string record_path;
  std::string output;
  app.add_option("RECORD", record_path, "the match record (JSON Lines)")->required();
  app.add_option("-o,--output", output, "the page to write (default: RECORD with .html)")
      ->type_name("FILE");
  if (const std::optional<int> done =
          cli::Parse(app, argc, argv, "curling-report", cli::ProgramVersion("curling-report")))
    return *done;
  if (output.empty()) output = DefaultOutput(record_path);

  // Step 2. The record; anything that is not one is refused in one line.
  report::MatchRecord record;
  try {
    record = report::ReadRecord(report::RecordLines(record_path));
  } catch (const report::NotARecord& e) {
    std::cerr << "curling-report: " << record_path << ": " << e.what() << "\n";
    return 2;
  }

  // Step 3. The page.
  try {
    report::WriteReportFile(report::ReportPage(record), output);
  } catch (const report::ReportError& e) {
    std::cerr << "curling-report: " << e.what() << "\n";
    return 1;
  }
  std::cout << output << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::Guarded("curling-report", [argc, argv] { return Run(argc, argv); });
}
