// The record of a game: JSON Lines, one object a line, each written and
// flushed as soon as it is known, so that a killed referee loses at most the
// shot in flight. This unit builds every line and writes them.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "curlsim/simulator.h"
#include "options/game_options.h"
#include "rules/game.h"
#include "rules/mixed_doubles.h"
#include "seeds/secret.h"

namespace record {

// The version of the record's layout; any change of the layout raises it.
// Format 2 added the rule set to the options, and mixed doubles' lines;
// format 3 the players' names ("names", beside their command lines), and for
// a game started from a situation its "start" and the result's
// "start_score"; format 4 says how the shots' seeds were made ("shot_seeds"
// in the options): "public", from the options' "seed", each shot line with
// its seed; or "secret", with no seed anywhere until the game is over, when
// the secret line before the result gives the secret and every shot's seed;
// format 5 gives in the result the stones each team threw ("shots") and
// what each player reported of itself on tally lines ("tallies": {"A":
// {"safety stops": 2}, "B": {}}), when any did.
inline constexpr int kRecordFormat = 5;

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
  rules::Team team = rules::Team::kA;
  ShotVelocity sent{};  // what the player asked for
  // Of this shot's execution error, recorded with the shot when the seeds
  // are public; a secret game's are recorded when it is over (SecretLine).
  std::optional<uint32_t> seed;
  ShotVelocity played{};  // what was played, error included
  bool void_shot = false;
  int64_t time_ms = 0;  // thinking time used
  GameState after{};
};

// One end's placement of the positioned stones (mixed doubles).
struct PlacementRecord {
  int end = 0;
  rules::Team decider = rules::Team::kB;
  rules::mixed_doubles::Placement placement{};
  rules::Team hammer = rules::Team::kB;
  int64_t time_ms = 0;               // the decider's thinking time
  std::array<int, 2> power_plays{};  // left to each team after this placement
  GameState opening{};               // the stones before the first delivered stone
};

// One end as the record keeps it.
struct EndRecord {
  rules::RuleSet rules = rules::RuleSet::kStandard;
  int end = 0;
  rules::Team hammer = rules::Team::kB;
  std::array<int, 2> points{};
  std::array<int, 2> totals{};
  // The next end's hammer; in mixed doubles, the team that decides the next
  // end's placement (and so its hammer).
  rules::Team next = rules::Team::kB;
  std::array<int64_t, 2> clock_ms{};  // left to each team
};

nlohmann::ordered_json MatchLine(const options::GameSetup& setup);
nlohmann::ordered_json PlacementLine(const PlacementRecord& placement);
nlohmann::ordered_json ShotLine(const ShotRecord& shot);
nlohmann::ordered_json EndLine(const EndRecord& end);
// A secret game's secret and its shots' seeds, in the order of its shot
// lines: written when the game is over, just before the result line.
nlohmann::ordered_json SecretLine(const seeds::Secret& secret,
                                  const std::vector<uint32_t>& shot_seeds);
// Also what curling-match --json prints.
nlohmann::ordered_json ResultLine(const rules::GameResult& result);

// A line as written: compact JSON. Text is always valid UTF-8 by then
// (every text from outside goes through protocol::ShowBytes).
std::string LineText(const nlohmann::ordered_json& line);

}  // namespace record
