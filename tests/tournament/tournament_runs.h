// curling-tournament run as a user runs it, for the end-to-end tests: the
// programs built beside it, its results file read back, and runs in the
// foreground or in the background.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/packet_process.h"
#include "tests/tournament/test_folder.h"

namespace tournament_tests {

inline const std::string kTournament = TOURNAMENT_PATH;
inline const std::string kMatch = MATCH_PATH;
inline const std::string kMock = MOCK_PLAYER_PATH;
inline const std::string kPlayer =
    (std::filesystem::path(kMatch).parent_path() / "curling-player").string();
inline const std::string kDraw = BASELINE_DRAW_PATH;
inline const std::string kRandom = BASELINE_RANDOM_PATH;

// The whole text of a file.
inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<nlohmann::json> Lines(const std::string& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

inline std::vector<nlohmann::json> Games(const std::vector<nlohmann::json>& lines) {
  std::vector<nlohmann::json> games;
  for (const auto& line : lines)
    if (line["type"] == "game") games.push_back(line);
  return games;
}

// A table without the players' thinking times, which depend on timing: two
// runs of the same games agree on all the rest.
inline nlohmann::json Untimed(nlohmann::json table) {
  table.erase("thinking_ms_per_shot");
  return table;
}
inline std::string Untimed(const std::string& text) {
  const size_t at = text.find("Thinking, mean a shot:");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + text.substr(text.find('\n', at) + 1);
}

inline packet::Finished Tournament(
    std::vector<std::string> args,
    const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  args.insert(args.begin(), kTournament);
  return packet::Run(args, {}, environment, 120.0);
}

// curling-tournament with `args` in the background, its standard output and
// error into the file `output`; its process id.
inline pid_t StartTournament(
    const std::vector<std::string>& args, const std::string& output,
    const std::vector<std::pair<std::string, std::string>>& environment = {}) {
  std::vector<std::string> all = {kTournament};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(all.size() + 1);
  for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace tournament_tests
