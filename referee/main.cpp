// curling-match: plays one game between two player programs.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "referee/match.h"
#include "referee/player_process.h"
#include "referee/scoreboard.h"

namespace {

// The curling-player that sits next to this program.
std::string BundledPlayer() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (self.parent_path() / "curling-player").string();
}

// A finite number at or above `minimum` (strictly above when `strict`).
CLI::Validator FiniteNumber(double minimum, bool strict) {
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        double value = 0.0;
        size_t used = 0;
        try {
          value = std::stod(text, &used);
        } catch (const std::exception&) {
          used = 0;
        }
        if (used == 0 || used != text.size() || !std::isfinite(value))
          return "'" + text + "' is not a number";
        if (strict ? value <= minimum : value < minimum)
          return "'" + text + "' must be " + (strict ? "above " : "at least ") +
                 std::to_string(static_cast<int>(minimum));
        return "";
      },
      "NUMBER");
}

int Usage(const std::string& message) {
  std::cerr << "curling-match: " << message << "\nRun with --help for usage.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Plays one game of curling between two player programs and prints the scoreboard.\n"
      "A player is a command line, split as a shell splits words; both default to the\n"
      "curling-player next to this program. A is the first player, B the second; B has\n"
      "the hammer in the first end."};
  app.set_version_flag("--version", "curling-match 0.1.0");
  std::string player_a = BundledPlayer();
  std::string player_b = BundledPlayer();
  int ends = 10;
  double time_seconds = 0.0;
  double noise = 0.145;
  uint64_t seed = 1;
  std::string record_path;
  bool quiet = false;
  app.add_option("PLAYER_A", player_a, "command line of player A")->capture_default_str();
  app.add_option("PLAYER_B", player_b, "command line of player B")->capture_default_str();
  app.add_option("--ends", ends, "ends in the game, 1 to 10")
      ->check(CLI::Range(1, 10))
      ->capture_default_str();
  auto* time_option = app.add_option("--time", time_seconds,
                                     "thinking time per team for the game, in seconds "
                                     "(default 228 s per end; +270 s per extra end)")
                          ->check(FiniteNumber(0.0, true));
  app.add_option("--noise", noise, "execution error: deviation of the rest point, in metres")
      ->check(FiniteNumber(0.0, false))
      ->capture_default_str();
  app.add_option("--seed", seed, "match seed; the same seed plays the same match")
      ->capture_default_str();
  app.add_option("--record", record_path, "write the match record (JSON Lines) to FILE")
      ->type_name("FILE");
  app.add_flag("--quiet", quiet, "no progress lines; the scoreboard is still printed");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::CallForVersion&) {
    std::cout << "curling-match 0.1.0\n";
    return 0;
  } catch (const CLI::ParseError& e) {
    return Usage(e.what());
  }

  referee::MatchOptions options;
  options.player_names = {player_a, player_b};
  for (int t = 0; t < 2; ++t) {
    const std::string& command = options.player_names[t];
    options.players[t] = referee::SplitCommandLine(command);
    const char team = t == 0 ? 'A' : 'B';
    if (options.players[t].empty())
      return Usage(std::string("player ") + team + ": cannot read command line '" + command + "'");
    if (referee::ResolveProgram(options.players[t][0]).empty())
      return Usage(std::string("player ") + team + ": no such program: " + options.players[t][0]);
  }
  if (time_option->count() > 0 && time_seconds > 1e7)
    return Usage("--time: at most 10000000 seconds");
  options.ends = ends;
  if (time_option->count() > 0) options.time_seconds = time_seconds;
  options.noise = noise;
  options.seed = seed;

  referee::RecordWriter record;
  if (!record_path.empty() && !record.Open(record_path))
    return Usage("cannot write the record to " + record_path);

  if (!quiet) {
    std::cout << "A: " << player_a << "\nB: " << player_b << "\n"
              << ends << " ends, seed " << seed << ", noise " << noise << " m\n"
              << std::flush;
  }
  try {
    const referee::MatchResult result =
        referee::PlayMatch(options, record, [quiet](const referee::EndProgress& progress) {
          if (!quiet) std::cout << referee::FormatProgress(progress) << std::endl;
        });
    std::cout << referee::FormatScoreboard(result, options.player_names) << std::flush;
  } catch (const std::exception& e) {
    std::cerr << "curling-match: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
