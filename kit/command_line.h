// The baseline players' command line: CLI11, with the exit statuses of the
// referee's programs (0 after --help, 2 for bad usage).
#pragma once

#include <CLI/CLI.hpp>
#include <optional>

namespace baselines {

// The exit status to return at once, or nothing when the player should run.
inline std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : 2;  // app.exit prints the help or the message
  }
  return std::nullopt;
}

}  // namespace baselines
