// A match record read back: the JSON Lines that curling-match writes, checked
// line by line, with its shots in a form that can be replayed. Anything that
// is not such a record is refused with a message that names the line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "curlsim/simulator.h"
#include "record/record.h"
#include "record/result_line.h"
#include "rules/rule_set.h"
#include "rules/situation.h"
#include "seeds/seeding.h"

namespace record {

// Record layouts that can be read: every format up to the one written
// (format 2 added the rule set and mixed doubles' placement lines, format 3
// the players' names, format 4 how the shots' seeds were made and a secret
// game's secret line, format 5 the stones each team threw), and the records written before the
// first line said its format (format 1's layout).
inline constexpr int kOldestReadableFormat = 1;
inline constexpr int kNewestReadableFormat = record::kRecordFormat;

// The largest record read: forty times a ten-end game's (about 100 KB), so
// that no file can make a reader's memory grow without bound.
inline constexpr size_t kMaxRecordBytes = size_t{4} << 20;

struct NotARecord : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RecordedShot {
  int line = 0;  // in the record, from 1
  int end = 0;
  int shot = 0;
  rules::Team team = rules::Team::kA;  // the thrower
  ShotVelocity sent{};                 // what the player asked for
  // Its seed, on its line: before format 4, or from format 4 in a game of
  // public shot seeds (a secret game's are in its secret line).
  std::optional<uint32_t> seed;
  bool void_shot = false;
  ShotVelocity played{};
  int64_t time_ms = 0;  // thinking time used
  // Before the shot: the stones after the shot before it in the end, or the
  // end's opening (none in the standard game, the positioned stones of its
  // placement line in mixed doubles).
  std::array<StonePosition, 16> before{};
  std::array<StonePosition, 16> stones{};  // after the shot
};

// The match line's options that every format gives.
struct RecordedOptions {
  int ends = 0;
  int64_t time_ms = 0;  // each team's thinking time
  double noise = 0.0;   // the execution error
  // The game seed: before format 4 always; from format 4 in a game of
  // public shot seeds only.
  std::optional<uint64_t> seed;
};

// A placement line (mixed doubles).
struct RecordedPlacement {
  int line = 0;  // in the record, from 1
  int end = 0;
  rules::Team decider = rules::Team::kB;
  rules::Team hammer = rules::Team::kB;
  std::array<int, 2> power_plays{};  // left to A and B after it
};

// An end line.
struct RecordedEnd {
  int line = 0;  // in the record, from 1
  int end = 0;
  rules::Team hammer = rules::Team::kB;
  // The next end's hammer; in mixed doubles, the team that decides its placement.
  rules::Team next = rules::Team::kB;
  std::array<int, 2> points{};
  std::array<int64_t, 2> totals{};    // from the start score
  std::array<int64_t, 2> clock_ms{};  // left to A and B
};

struct MatchRecord {
  int format = kOldestReadableFormat;                // the match line's, or 1 when it gives none
  rules::RuleSet rules = rules::RuleSet::kStandard;  // format 1 has no other
  // The players' names, A then B; before format 3, their command lines.
  std::array<std::string, 2> names;
  // Their command lines ("players").
  std::array<std::string, 2> commands;
  RecordedOptions options;
  // The situation the game started from, if not the first stone of the
  // first end (format 3's "start").
  std::optional<rules::Situation> start;
  // How the shots' seeds were made (format 4's "shot_seeds"; before, public)
  // and a secret game's secret, from its secret line.
  seeds::Derivation shot_seeds = seeds::Derivation::kPublic;
  std::optional<seeds::Secret> secret;
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();  // every line, as read
  std::vector<RecordedShot> shots;
  std::vector<RecordedPlacement> placements;  // in mixed doubles, one before each end's shots
  std::vector<RecordedEnd> ends;
  std::optional<RecordedResult> result;  // from its result line
  bool finished = false;                 // it ends with its result line
};

// Reads the record from its lines (without line ends). Throws NotARecord
// ("line N: ...") for a line that is not JSON or not a line of a record,
// a first line that is not the match line, an unknown format or rule set,
// a "start" that is not a situation of the game (its first shot is then the
// start's, from its stones),
// shots out of order, an end of mixed doubles whose placement line is not
// before its first shot, or anything after the result line. From format 4,
// also a shot seed that its derivation does not give: a public game's shot
// line whose seed is not the one its game seed gives, a secret game's shot
// line with a seed, or a secret line whose seeds are not the ones its secret
// gives to the shots before it (one each, in order); and in a secret game,
// anything but the result after the secret line, or a result without it.
MatchRecord ReadRecord(const std::vector<std::string>& lines);

// The lines of a record file. Throws NotARecord for a file that cannot be
// read, is empty, or is larger than kMaxRecordBytes.
std::vector<std::string> RecordLines(const std::string& path);

}  // namespace record
