// curling-analyse: where a game was won and lost. For every shot of a game
// record, the thrower's chance to win before it, the worth of the shot sent
// under the execution error, of the position it left, and of the best shot
// curling-ai's search finds, with the loss and a mark; one JSON line a shot.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ai/hit_aim.h"
#include "analysis/analysed_game.h"
#include "analysis/analysis_file.h"
#include "analysis/shot_analysis.h"
#include "analysis/shot_situations.h"
#include "cli/cli_checks.h"
#include "cli/exit_status.h"
#include "cli/shared_options.h"
#include "cli/version.h"
#include "record/match_record.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "curling-analyse";
constexpr const char* kAnalysisSuffix = ".analysis.jsonl";

// The records named: files as given, and in a folder every record in it
// (its .jsonl files that are not analyses), sorted.
std::vector<std::string> RecordsOf(const std::vector<std::string>& paths) {
  std::vector<std::string> records;
  for (const std::string& path : paths) {
    if (!fs::is_directory(path)) {
      records.push_back(path);
      continue;
    }
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && name.ends_with(".jsonl") && !name.ends_with(kAnalysisSuffix))
        found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    records.insert(records.end(), found.begin(), found.end());
  }
  return records;
}

// A record's analysis beside it: game.jsonl gives game.analysis.jsonl.
std::string AnalysisPathFor(const std::string& record) {
  fs::path path(record);
  const std::string stem =
      path.extension() == ".jsonl" ? path.stem().string() : path.filename().string();
  return (path.parent_path() / (stem + kAnalysisSuffix)).string();
}

// Shots analysed, of all the records', for the progress line.
struct Progress {
  std::atomic<long> done{0};
  long total = 0;
  bool shown = false;
  std::mutex mutex;

  void Step() {
    const long now = ++done;
    if (!shown) return;
    const std::lock_guard<std::mutex> lock(mutex);
    std::fprintf(stderr, "\r%s: shot %ld of %ld", kProgram, now, total);
    std::fflush(stderr);
  }
};

// Analyses one record into `out_path` ("-": standard output), written whole
// or not at all.
void AnalyseRecord(const std::string& record_path, const std::string& out_path,
                   const analysis::RecordedGame& game, const analysis::AnalysisSettings& settings,
                   Progress& progress) {
  std::vector<nlohmann::ordered_json> lines{
      analysis::HeaderLine(record_path, game, settings, cli::ProgramVersion(kProgram))};
  const std::vector<analysis::ShotAnalysis> analyses =
      analysis::AnalyseGame(game, settings, [&progress] { progress.Step(); });
  for (size_t i = 0; i < analyses.size(); ++i)
    lines.push_back(analysis::ShotLine(game.shots[i], analyses[i]));
  lines.push_back(analysis::SummaryLine(game, analyses));
  std::string text;
  for (const auto& line : lines) text += line.dump() + "\n";
  if (out_path == "-") {
    std::cout << text << std::flush;
    return;
  }
  const std::string partial = out_path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + partial);
  }
  fs::rename(partial, out_path);
}

int Run(int argc, char** argv) {
  CLI::App app{
      "Analyses game records: for every shot, the chance to win before it, the worth of the "
      "shot sent under the execution error and of the position it left, the best shot "
      "curling-ai finds, and what the shot sent lost against it (one JSON line a shot)."};
  std::vector<std::string> paths;
  app.add_option("RECORD", paths, "game records (curling-match --record), or folders of them")
      ->required();
  std::string out_path;
  cli::AddOutput(app, out_path,
                 "the analysis of a single record ('-': standard output); by default each "
                 "record's analysis goes beside it as NAME.analysis.jsonl");
  analysis::AnalysisSettings settings;
  cli::AddMoveTime(app, settings.move_time_ms,
                   "the search's work for the best shot, as curling-ai's for a move of this "
                   "many ms")
      ->capture_default_str();
  cli::AddThreads(app, settings.threads, "threads of each search")->capture_default_str();
  app.add_option("--samples", settings.samples,
                 "samples of each valuation (the shot sent, the best, the position left)")
      ->check(CLI::Range(1, 100'000))
      ->capture_default_str();
  std::string seed_text = "1";
  cli::AddSeed(app, seed_text, "seed of every sample and search")->capture_default_str();
  int concurrency = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  cli::AddConcurrency(app, concurrency, "records analysed at once, by default one a core");
  bool quiet = false;
  cli::AddQuiet(app, quiet, "no progress line, and no line naming each analysis written");
  if (const auto status = cli::Parse(app, argc, argv, kProgram, cli::ProgramVersion(kProgram)))
    return *status;
  settings.seed = cli::ParseSeed(seed_text);
  // Step 1. The records, each read and checked before any work starts.
  const std::vector<std::string> records = RecordsOf(paths);
  if (records.empty()) return cli::Usage(kProgram, "no records in " + paths.front());
  if (!out_path.empty() && records.size() != 1)
    return cli::Usage(kProgram, "-o names the analysis of one record, and " +
                                    std::to_string(records.size()) + " were given");
  std::vector<analysis::RecordedGame> games;
  Progress progress;
  for (const std::string& record : records) {
    try {
      games.push_back(analysis::ShotsOf(record::ReadRecord(record::RecordLines(record))));
    } catch (const record::NotARecord& e) {
      std::cerr << kProgram << ": " << record << ": " << e.what() << std::endl;
      return cli::kExitUsage;
    }
    progress.total += static_cast<long>(games.back().shots.size());
  }
  progress.shown = !quiet && ::isatty(STDERR_FILENO) == 1;
  // Step 2. The records, `concurrency` at once; the hit lines measured
  // first, once for all.
  ai::MeasurePaths();
  std::atomic<size_t> next{0};
  std::mutex failure_mutex;
  std::string failure;
  const auto work = [&] {
    for (size_t i = next++; i < records.size(); i = next++) {
      try {
        AnalyseRecord(records[i], out_path.empty() ? AnalysisPathFor(records[i]) : out_path,
                      games[i], settings, progress);
      } catch (const std::exception& e) {
        const std::lock_guard<std::mutex> lock(failure_mutex);
        if (failure.empty()) failure = records[i] + ": " + e.what();
      }
    }
  };
  {
    std::vector<std::jthread> pool;
    const size_t workers = std::min(records.size(), static_cast<size_t>(concurrency));
    for (size_t t = 1; t < workers; ++t) pool.emplace_back(work);
    work();
  }
  if (progress.shown) std::fprintf(stderr, "\n");
  if (!failure.empty()) {
    std::cerr << kProgram << ": " << failure << std::endl;
    return cli::kExitFailure;
  }
  // Step 3. Where the analyses went.
  if (out_path != "-" && !quiet)
    for (const std::string& record : records)
      std::cerr << kProgram << ": " << (out_path.empty() ? AnalysisPathFor(record) : out_path)
                << std::endl;
  return cli::kExitDone;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::Guarded(kProgram, [argc, argv] { return Run(argc, argv); });
}
