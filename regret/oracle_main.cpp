// curling-oracle: the benchmark of the hammer's last stone.
//   curling-oracle positions RECORD... -o POSITIONS   the positions before it, from match records
//   curling-oracle search POSITIONS -o ANSWERS        the best shot of each, valued on samples
//                                                     that did not choose it
// A search appends to ANSWERS and skips the positions already there, so a
// stopped run resumes where it stopped.
#include <CLI/CLI.hpp>
#include <chrono>
#include <fstream>
#include <iostream>
#include <set>

#include "cli/cli_checks.h"
#include "cli/exit_status.h"
#include "cli/shared_options.h"
#include "cli/version.h"
#include "regret/benchmark_file.h"
#include "regret/oracle_search.h"

namespace {

// Truncates the output, then writes each record's positions in order, one line each; the first
// file that is not a match record stops the run with the usage status, and lines already written
// stay in the file.
int Positions(const std::vector<std::string>& records, const std::string& out_path) {
  std::ofstream out(out_path);
  if (!out) {
    std::cerr << "curling-oracle: " << out_path << ": cannot be written\n";
    return cli::kExitFailure;
  }
  size_t count = 0;
  for (const std::string& path : records) {
    std::vector<regret::LastStonePosition> positions;
    try {
      // The record's path is passed as the name, so each position id reads "PATH end N".
      positions = regret::PositionsFromRecord(record::ReadRecord(record::RecordLines(path)), path);
    } catch (const record::NotARecord& e) {
      std::cerr << "curling-oracle: " << path << ": " << e.what() << '\n';
      return cli::kExitUsage;
    }
    for (const regret::LastStonePosition& p : positions) {
      out << regret::PositionLine(p) << '\n';
      ++count;
    }
  }
  std::cerr << "curling-oracle: " << count << " positions\n";
  // Success only if everything written could be flushed to the file.
  return out.flush() ? cli::kExitDone : cli::kExitFailure;
}

int Search(const std::string& positions_path, const std::string& answers_path,
           const regret::OracleSettings& settings, uint64_t value_seed) {
  // Step 1. The positions, and the answers found already: bad input when
  // they cannot be read.
  std::vector<regret::LastStonePosition> positions;
  std::set<std::string> done;
  try {
    positions = regret::ReadRows(positions_path, &regret::ParsePosition);
    // A missing answers file is not an error and means nothing is answered yet; an existing one
    // must parse line by line, or the search does not start.
    if (std::ifstream existing(answers_path); existing) {
      for (const regret::Answer& a : regret::ReadRows(answers_path, &regret::ParseAnswer))
        done.insert(a.position.id);
    }
  } catch (const std::exception& e) {
    std::cerr << "curling-oracle: " << e.what() << '\n';
    return cli::kExitUsage;
  }
  // Step 2. Each position not answered yet.
  std::ofstream out(answers_path, std::ios::app);
  if (!out) {
    std::cerr << "curling-oracle: " << answers_path << ": cannot be written\n";
    return cli::kExitFailure;
  }
  for (size_t i = 0; i < positions.size(); ++i) {
    const regret::LastStonePosition& p = positions[i];
    // Only ids read from the answers file before the loop are skipped; done is not updated during
    // the run.
    if (done.count(p.id)) continue;
    const auto start = std::chrono::steady_clock::now();
    const regret::OracleResult found = regret::FindBestLastStone(p.state, settings);
    // The winner valued again on an independent set: its value is not the
    // maximum of noisy means that chose it.
    regret::Answer a;
    a.position = p;
    a.target = found.target;
    a.best = found.velocity;
    // The value set keeps the search's noise but uses value_seed, which Run requires to differ
    // from the search seed.
    a.set = regret::SampleSet{value_seed, settings.set.noise};
    std::vector<int8_t> points(static_cast<size_t>(settings.final_samples));
    regret::SamplePointsInto(p.state, a.best, a.set, 0, points);
    a.value = regret::SummarisePoints(points);
    a.search_value = found.value.mean;
    // std::endl flushes each answer at once, so a run stopped later still keeps every finished one
    // for the next resume.
    out << regret::AnswerLine(a) << std::endl;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cerr << "curling-oracle: " << i + 1 << "/" << positions.size() << " " << p.id << ": "
              << a.value.mean << " ± " << a.value.standard_error << " (search " << a.search_value
              << "), " << found.simulations << " simulations in " << seconds << " s\n";
  }
  // A write that failed anywhere in the loop leaves the stream failed, and the run then reports
  // failure.
  return out ? cli::kExitDone : cli::kExitFailure;
}

int Run(int argc, char** argv) {
  CLI::App app{
      "The best last stone of an end, found by a patient search, for the regret benchmark."};
  // Exactly one of positions or search must be given, so out_path, shared by both, is set by only
  // one.
  app.require_subcommand(1);
  std::vector<std::string> records;
  std::string out_path;
  auto* positions = app.add_subcommand(
      "positions", "the positions before the hammer's last stone in match records");
  positions->add_option("RECORD", records, "records of curling-match --record")
      ->required()
      ->check(CLI::ExistingFile);
  cli::AddOutput(*positions, out_path, "the positions file to write")->required();

  std::string positions_path;
  regret::OracleSettings settings;
  uint64_t value_seed = 2;
  auto* search = app.add_subcommand("search", "the best shot of each position (appends; resumes)");
  search->add_option("POSITIONS", positions_path, "a positions file")
      ->required()
      ->check(CLI::ExistingFile);
  cli::AddOutput(*search, out_path, "the answers file to append to")->required();
  cli::AddThreads(*search, settings.threads, "threads that sample")->capture_default_str();
  cli::AddSeed(*search, settings.set.seed, "seed of the samples that choose the shot")
      ->capture_default_str();
  search->add_option("--value-seed", value_seed, "seed of the independent samples that value it")
      ->check(cli::Seed())
      ->capture_default_str();
  cli::AddNoise(*search, settings.set.noise, "the execution error, metres per axis")
      ->capture_default_str();
  search
      ->add_option("--samples", settings.final_samples, "samples of the finalists and of the value")
      ->check(CLI::Range(64, 1 << 20))
      ->capture_default_str();
  // A value means the program must stop now (help, version or bad arguments) and is returned as
  // the exit status.
  if (const auto status =
          cli::Parse(app, argc, argv, "curling-oracle", cli::ProgramVersion("curling-oracle")))
    return *status;
  try {
    // The positions subcommand converts to true when it was the one given; otherwise search was.
    if (*positions) return Positions(records, out_path);
    if (settings.set.seed == value_seed) {
      std::cerr << "curling-oracle: --seed and --value-seed must differ: the value must not come "
                   "from the samples that chose the shot\n";
      return cli::kExitUsage;
    }
    return Search(positions_path, out_path, settings, value_seed);
  } catch (const std::exception& e) {
    std::cerr << "curling-oracle: " << e.what() << '\n';
    return cli::kExitFailure;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return cli::Guarded("curling-oracle", [argc, argv] { return Run(argc, argv); });
}
