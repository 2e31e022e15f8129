#include "tournament/game_verdict.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "process/spawn.h"
#include "record/bounded_json.h"
#include "tournament/game_check.h"

namespace tournament {
namespace {

// The game that one result line says, or nullopt with why not.
std::optional<GameOutcome> FromResultLine(std::string_view line, const GameKey& key,
                                          const PairSeed& seed, const std::array<int, 2>& seat,
                                          std::string& why) {
  const std::optional<nlohmann::json> json = record::ParseBoundedLine(line, why);
  if (!json) return std::nullopt;
  if (!json->is_object() || json->value("type", nlohmann::json()) != "result") {
    why = "not a result line";
    return std::nullopt;
  }
  try {
    return OutcomeFromResult(*json, key, seed, seat);
  } catch (const std::exception& e) {
    why = std::string("not a result: ") + e.what();
    return std::nullopt;
  }
}

// The last line of the record at `path` (without its line end), read from
// the file's tail: no more than a bounded line and one byte of it, so a
// too long line still reads as too long. Refuses anything but a regular
// file, without waiting on a FIFO or following a link put in its place.
std::optional<std::string> LastLine(const std::string& path, std::string& why) {
  why.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    why = std::string("cannot read it: ") + std::strerror(errno);
    return std::nullopt;
  }
  struct stat file {};
  std::string tail;
  if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode)) {
    const off_t size = file.st_size;
    const off_t from = std::max<off_t>(0, size - static_cast<off_t>(record::kMaxJsonLineBytes + 2));
    tail.resize(static_cast<size_t>(size - from));
    const ssize_t got = ::pread(fd, tail.data(), tail.size(), from);
    tail.resize(got > 0 ? static_cast<size_t>(got) : 0);
  } else {
    why = "not a regular file";
  }
  ::close(fd);
  if (!why.empty()) return std::nullopt;
  if (tail.empty() || tail.back() != '\n') {
    why = "its last line has no line end";
    return std::nullopt;
  }
  tail.pop_back();
  const size_t start = tail.rfind('\n');
  return start == std::string::npos ? tail : tail.substr(start + 1);
}

}  // namespace

std::optional<GameOutcome> AcceptGame(const PlayedGame& played, const GameKey& key,
                                      const PairSeed& seed, const std::array<int, 2>& seat,
                                      std::string& why) {
  // Step 1. No more output than a result can be: a game stopped for it
  // says so rather than how it was stopped.
  const std::string& out = played.output;
  if (played.overflowed) {
    why = "curling-match wrote more than " + std::to_string(out.size()) +
          " bytes on its standard output";
    return std::nullopt;
  }
  // Step 2. curling-match ended as it does after a game.
  const int status = played.wait_status;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != kGamePlayedStatus) {
    why = "curling-match " + process::FromWaitStatus(status).Describe();
    return std::nullopt;
  }
  // Step 3. Its standard output: one line, a result.
  const size_t lines = static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
  if (lines != 1 || out.back() != '\n') {
    why = "curling-match's standard output holds " + std::to_string(lines) +
          " line ends, not one result line";
    return std::nullopt;
  }
  std::string problem;
  std::optional<GameOutcome> told =
      FromResultLine(std::string_view(out).substr(0, out.size() - 1), key, seed, seat, problem);
  if (!told) {
    why = "curling-match's standard output: " + problem;
    return std::nullopt;
  }
  // Step 4. The same result as the last line of its record.
  const std::optional<std::string> last = LastLine(played.record_path, problem);
  const std::optional<GameOutcome> recorded =
      last ? FromResultLine(*last, key, seed, seat, problem) : std::nullopt;
  if (!recorded) {
    why = "its record " + played.record_path + ": " + problem;
    return std::nullopt;
  }
  if (*recorded != *told) {
    why = "the result on curling-match's standard output is not the one in its record " +
          played.record_path;
    return std::nullopt;
  }
  // Step 5. A game that agrees with itself.
  if (std::string wrong = WhatIsWrongWithOutcome(*told); !wrong.empty()) {
    why = "its result: " + wrong;
    return std::nullopt;
  }
  return told;
}

}  // namespace tournament
