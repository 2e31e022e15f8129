// The record of a game: JSON Lines, one object a line, each written and
// flushed as soon as it is known, so that a killed referee loses at most the
// shot in flight. This unit builds every line and writes them.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "curlsim/simulator.h"
#include "rules/game.h"

namespace referee {

// The version of the record's layout; any change of the layout raises it.
inline constexpr int kRecordFormat = 1;

// Where record lines go.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  // Takes one line (without its line end). Throws RecordError when it
  // cannot keep it.
  virtual void Write(std::string_view line) = 0;
};

struct RecordError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A record file: each line is handed to the system at once and every failure
// (disk full, an I/O error) throws, naming the file and the error.
class RecordFile final : public RecordSink {
 public:
  // Creates or truncates the file (or appends to it); throws RecordError
  // when it cannot.
  explicit RecordFile(std::string path, bool append = false);
  ~RecordFile() override;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;
  void Write(std::string_view line) override;
  // Closes the file, reporting an error that only closing revealed.
  void Close();

 private:
  std::string path_;
  int fd_ = -1;
};

// One shot as the record keeps it.
struct ShotRecord {
  int end = 0;
  int shot = 0;
  Team team = Team::kA;
  ShotVelocity sent{};    // what the player asked for
  uint32_t seed = 0;      // of this shot's execution error
  ShotVelocity played{};  // what was played, error included
  bool void_shot = false;
  int64_t time_ms = 0;  // thinking time used
  GameState after{};
};

// One end as the record keeps it.
struct EndRecord {
  int end = 0;
  Team hammer = Team::kB;
  std::array<int, 2> points{};
  std::array<int, 2> totals{};
  Team next_hammer = Team::kB;
  std::array<int64_t, 2> clock_ms{};  // left to each team
};

nlohmann::ordered_json MatchLine(const GameSetup& setup);
nlohmann::ordered_json ShotLine(const ShotRecord& shot);
nlohmann::ordered_json EndLine(const EndRecord& end);
// Also what curling-match --json prints.
nlohmann::ordered_json ResultLine(const GameResult& result);

// A line as written: compact JSON. Text is always valid UTF-8 by then
// (every text from outside goes through protocol::ShowBytes).
std::string LineText(const nlohmann::ordered_json& line);

}  // namespace referee
