#include "tournament/results_reader.h"

#include <fstream>
#include <limits>
#include <stdexcept>

#include "record/bounded_json.h"
#include "rules/end_points.h"
#include "tournament/game_check.h"

namespace tournament {
namespace {

// The lines of a file, read in chunks, so that no line longer than a bounded
// JSON line is ever held whole: such a line is cut one byte past the bound,
// which is enough for the parser to refuse it.
class BoundedLines {
 public:
  explicit BoundedLines(std::istream& in) : in_(in) {}

  // The next line without its line end, and whether it had one; false at
  // the end of the file.
  bool Next(std::string& line, bool& ended) {
    line.clear();
    while (true) {
      // Step 1. What is read already, up to a line end, kept within the bound.
      const size_t end = std::min(chunk_.find('\n', used_), chunk_.size());
      line.append(chunk_, used_,
                  std::min(end - used_, record::kMaxJsonLineBytes + 1 - line.size()));
      used_ = end;
      if (end < chunk_.size()) {
        ++used_;
        ended = true;
        return true;
      }
      // Step 2. More of the file, or the end of a last line without its end.
      chunk_.resize(1 << 16);
      in_.read(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
      chunk_.resize(static_cast<size_t>(in_.gcount()));
      used_ = 0;
      if (chunk_.empty()) {
        ended = false;
        return !line.empty();
      }
    }
  }

 private:
  std::istream& in_;
  std::string chunk_;
  size_t used_ = 0;  // bytes of `chunk_` already given out
};

// The tournament of a header, as far as its game lines must agree with it.
struct Tournament {
  Identity identity;
  Schedule schedule;
  Shard shard;
};

Tournament FromHeader(const nlohmann::json& header) {
  if (header.value("type", nlohmann::json()) != "tournament")
    throw std::runtime_error("not a tournament header");
  const nlohmann::json format = header.value("format", nlohmann::json());
  if (!format.is_number_unsigned() || format.get<uint64_t>() < kOldestResultsFormat ||
      format.get<uint64_t>() > kResultsFormat)
    throw std::runtime_error("results format " + format.dump() + " is not " +
                             std::to_string(kOldestResultsFormat) + " to " +
                             std::to_string(kResultsFormat));
  Tournament t;
  t.identity = IdentityFromHeader(header);
  t.schedule = MakeSchedule(static_cast<int>(t.identity.entrants.size()), t.identity.gauntlet,
                            t.identity.games);
  t.shard = ShardOf(header);
  return t;
}

GameOutcome GameFromLine(const nlohmann::json& line, const Tournament& t) {
  // Step 1. The fields, each of its type and range.
  constexpr int64_t kMaxInt = std::numeric_limits<int>::max();
  const auto whole = [&](const char* field) {
    return static_cast<int>(
        WholeNumber(line.at(field), std::string("\"") + field + "\"", -kMaxInt, kMaxInt));
  };
  const GameKey key{whole("pairing"), whole("pair"), whole("leg")};
  const auto entrant = [&](const char* seat) {
    const std::string name = line.at(seat).get<std::string>();
    for (size_t i = 0; i < t.identity.entrants.size(); ++i)
      if (t.identity.entrants[i].name == name) return static_cast<int>(i);
    throw std::runtime_error(std::string(seat) + " is " + name + ", no player of the tournament");
  };
  // A pair's secret from format 4; its public seed before.
  PairSeed seed;
  if (t.identity.shot_seeds == seeds::Derivation::kSecret) {
    const std::optional<seeds::Secret> secret =
        seeds::SecretFromHex(line.at("secret").get<std::string>());
    if (!secret) throw std::runtime_error("\"secret\" is not 32 hex digits");
    seed = *secret;
  } else {
    seed = static_cast<uint64_t>(
        WholeNumber(line.at("seed"), "\"seed\"", 0, std::numeric_limits<int64_t>::max()));
  }
  GameOutcome game = OutcomeFromResult(line, key, seed, {entrant("A"), entrant("B")});
  // Step 2. Where the game is, then what it says.
  std::string wrong = WhatIsWrongWithPlace(game, t.schedule, t.shard, t.identity);
  if (wrong.empty()) wrong = WhatIsWrongWithOutcome(game);
  if (wrong.empty())
    wrong = rules::WhatIsWrongWithEnds(game.points, game.start_score, t.identity.rules,
                                       t.identity.ends);
  if (!wrong.empty()) throw std::runtime_error(wrong);
  return game;
}

}  // namespace

ResultsFile ReadResults(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  ResultsFile file;
  Tournament tournament;
  BoundedLines lines(in);
  std::string text;
  bool ended = false;
  for (int number = 1; lines.Next(text, ended); ++number) {
    const auto where = [&] { return path + " line " + std::to_string(number) + ": "; };
    // Step 1. A line without its end, cut short by a killed run, can only be
    // the last one: it is dropped.
    if (!ended) {
      file.torn_last_line = true;
      break;
    }
    // Step 2. Bounded JSON, an object.
    std::string problem;
    const std::optional<nlohmann::json> json = record::ParseBoundedLine(text, problem);
    if (!json) throw std::runtime_error(where() + problem);
    if (!json->is_object()) throw std::runtime_error(where() + "not a JSON object");
    // Step 3. The header first, then games and tables.
    const nlohmann::json type = json->value("type", nlohmann::json());
    std::optional<GameOutcome> game;
    try {
      if (number == 1) {
        tournament = FromHeader(*json);
        file.header = *json;
      } else if (type == "game") {
        game = GameFromLine(*json, tournament);
      } else if (type != "table") {
        throw std::runtime_error("unknown line type " + type.dump());
      }
    } catch (const std::exception& e) {
      throw std::runtime_error(where() + (type == "game" ? "not a game of this tournament: " : "") +
                               e.what());
    }
    // Step 4. A game once; a copy must agree with it.
    if (game) {
      const auto [at, added] = file.games.emplace(game->key, *game);
      if (added) {
        file.line_of[game->key] = number;
      } else if (const std::string differs = WhatDiffersBetweenCopies(at->second, *game);
                 !differs.empty()) {
        throw std::runtime_error(where() + GameName(game->key) + " is also at line " +
                                 std::to_string(file.line_of.at(game->key)) +
                                 ", with another result (" + differs + ")");
      } else {
        ++file.duplicates;
      }
    }
    file.good_bytes += text.size() + 1;
  }
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  if (file.header.is_null()) throw std::runtime_error(path + ": empty results file");
  return file;
}

}  // namespace tournament
