#include "match/analysed_report.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "process/player_process.h"
#include "process/spawn.h"
#include "process/stop_signals.h"
#include "report/game_analysis.h"
#include "report/report_page.h"

namespace match {
namespace {

namespace fs = std::filesystem;

// Runs curling-analyse on the record, its output read and let go; throws
// unless it exits with status 0. A stop asked of the referee (a signal)
// ends it.
void RunAnalyse(const std::string& record_path, const std::string& analysis_path,
                int64_t move_time_ms) {
  // Step 1. The program beside this one, quiet, into the analysis file.
  std::vector<std::string> argv = {process::ProgramBeside("curling-analyse"), record_path, "-o",
                                   analysis_path, "--quiet"};
  if (move_time_ms > 0) argv.insert(argv.end(), {"--move-time", std::to_string(move_time_ms)});
  std::string error;
  const auto child = process::Spawn(argv, process::Input::kInherited, error);
  if (!child) throw std::runtime_error("cannot run " + argv[0] + ": " + error);
  // Step 2. Its standard output drained until it ends, or a stop is asked.
  std::array<char, 4096> chunk{};
  std::array<pollfd, 2> waits = {pollfd{child->output, POLLIN, 0},
                                 pollfd{process::stop::WakeFd(), POLLIN, 0}};
  while (process::stop::Signal() == 0) {
    if (::poll(waits.data(), waits[1].fd >= 0 ? 2 : 1, -1) < 0) continue;
    if (waits[0].revents == 0) continue;
    const ssize_t got = ::read(child->output, chunk.data(), chunk.size());
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  ::close(child->output);
  // Step 3. Its status; its process group ended on a stop.
  if (process::stop::Signal() != 0) ::kill(-child->pid, SIGKILL);
  int status = 0;
  while (::waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (process::stop::Signal() != 0) throw std::runtime_error("stopped by a signal");
  const process::ExitInfo exit = process::FromWaitStatus(status);
  if (exit.signal != 0 || exit.exit_status != 0)
    throw std::runtime_error("curling-analyse " + exit.Describe());
}

}  // namespace

ScratchRecord::ScratchRecord() {
  std::string pattern = (fs::temp_directory_path() / "curling-match-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a folder for the game's record in " +
                             fs::temp_directory_path().string());
  folder_ = pattern;
  path_ = (fs::path(folder_) / "game.jsonl").string();
}

ScratchRecord::~ScratchRecord() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::string AnalysisBeside(const std::string& report_path) {
  const fs::path path(report_path);
  const std::string stem =
      path.extension() == ".html" ? path.stem().string() : path.filename().string();
  return (path.parent_path() / (stem + ".analysis.jsonl")).string();
}

std::string AnalysedReportPage(const record::MatchRecord& record, const std::string& record_path,
                               const std::string& analysis_path, int64_t move_time_ms) {
  RunAnalyse(record_path, analysis_path, move_time_ms);
  try {
    const report::GameAnalysis analysis = report::ReadAnalysis(analysis_path);
    report::CheckAnalysisOf(analysis, record, record_path);
    return report::ReportPage(record, analysis);
  } catch (const report::BadAnalysis& e) {
    throw std::runtime_error(analysis_path + ": " + e.what());
  }
}

std::optional<std::string> WriteGameReport(const record::MatchRecord& played,
                                           const std::string& record_path,
                                           const std::string& report_path,
                                           std::optional<int64_t> analyse_move_time) {
  // Step 1. The analysed page, unless the game was stopped.
  std::optional<std::string> failure;
  if (analyse_move_time && process::stop::Signal() == 0) {
    try {
      report::WriteReportFile(
          AnalysedReportPage(played, record_path, AnalysisBeside(report_path), *analyse_move_time),
          report_path);
      return std::nullopt;
    } catch (const report::ReportError&) {
      throw;
    } catch (const std::runtime_error& e) {
      failure = e.what();
    }
  }
  // Step 2. Else the page of the record alone.
  report::WriteReportFile(report::ReportPage(played), report_path);
  return failure;
}

}  // namespace match
