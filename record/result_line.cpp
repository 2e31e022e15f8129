/*
 * Reads a result line's fields into a RecordedResult, checking every number against its range
 * through WholeNumber before narrowing it. ResultFromLine reads A's and then B's points, score,
 * time and starting score, then the winner, reason and optional fields, and leaves the stones
 * thrown and the tallies to ReadShotsAndTallies. A missing required field or one of the wrong type
 * comes out of at() or get() as a JSON exception; a bad range, letter or tally name as
 * std::runtime_error naming the field.
 */
#include "record/result_line.h"

#include <cassert>
#include <limits>
#include <stdexcept>

#include "protocol/tally.h"

namespace record {
namespace {

// Gives -1 for any text but A or B; seat_of lets that through only for "none".
int SeatIndex(const std::string& letter) { return letter == "A" ? 0 : letter == "B" ? 1 : -1; }
// Any seat but 0 gives B; callers pass only 0 or 1.
std::string Letter(int seat) { return seat == 0 ? "A" : "B"; }

// The stones thrown, when the result gives them, and the tallies: at most
// protocol::kMaxTallies names a player (the referee keeps no more), each a
// tally's name and value.
void ReadShotsAndTallies(const nlohmann::json& line, RecordedResult& result) {
  constexpr int64_t kMaxInt = std::numeric_limits<int>::max();
  for (int t = 0; t < 2; ++t) {
    const std::string team = Letter(t);
    if (line.contains("shots")) {
      // The optional array is created on the first team's pass and filled for both; a "shots"
      // without a B entry throws from at().
      if (!result.shots) result.shots.emplace();
      (*result.shots)[t] = static_cast<int>(
          WholeNumber(line.at("shots").at(team), "\"shots\" of " + team, 0, kMaxInt));
    }
    // Without "tallies" both maps stay empty.
    if (!line.contains("tallies")) continue;
    const nlohmann::json& tallies = line.at("tallies").at(team);
    // A count above protocol::kMaxTallies is refused before any entry is read, which bounds what
    // one line can add.
    if (!tallies.is_object() || tallies.size() > protocol::kMaxTallies)
      throw std::runtime_error("\"tallies\" of " + team + " is not an object of at most " +
                               std::to_string(protocol::kMaxTallies) + " tallies");
    for (const auto& [name, value] : tallies.items()) {
      if (!protocol::IsTallyName(name))
        throw std::runtime_error("\"tallies\" of " + team + " has a name no tally has");
      // Each value must lie from 0 to protocol::kMaxTallyValue.
      result.tallies[t][name] =
          WholeNumber(value, "tally \"" + name + "\" of " + team, 0, protocol::kMaxTallyValue);
    }
  }
}

}  // namespace

int64_t WholeNumber(const nlohmann::json& json, const std::string& what, int64_t low,
                    int64_t high) {
  // Callers must pass a range that is not empty.
  assert(low <= high);
  // Unsigned first: JSON's non-negative whole numbers read as unsigned.
  if (json.is_number_unsigned() && json.get<uint64_t>() <= static_cast<uint64_t>(high) &&
      static_cast<int64_t>(json.get<uint64_t>()) >= low)
    return static_cast<int64_t>(json.get<uint64_t>());
  // Unsigned values are excluded here, so one above high from the first test is refused rather
  // than reinterpreted through int64_t; -3 passes only when low allows it, and 2.5 fails both
  // tests.
  if (json.is_number_integer() && !json.is_number_unsigned() && json.get<int64_t>() >= low &&
      json.get<int64_t>() <= high)
    return json.get<int64_t>();
  throw std::runtime_error(what + " is not a whole number from " + std::to_string(low) + " to " +
                           std::to_string(high));
}

RecordedResult ResultFromLine(const nlohmann::json& line) {
  constexpr int64_t kMaxInt = std::numeric_limits<int>::max();
  // An invalid letter is reported with the letters the field allows.
  const auto seat_of = [&](const char* field, bool none_allowed) {
    const std::string letter = line.at(field).get<std::string>();
    if (letter == "A" || letter == "B" || (none_allowed && letter == "none"))
      return SeatIndex(letter);
    throw std::runtime_error(std::string("\"") + field + "\" is " + letter +
                             (none_allowed ? ", not A, B or none" : ", not A or B"));
  };
  RecordedResult result;
  for (int t = 0; t < 2; ++t) {
    const std::string team = Letter(t);
    // An end's points may be negative, so the range reaches down to the smallest int.
    for (const nlohmann::json& points : line.at("points").at(team).get<nlohmann::json::array_t>())
      result.points[t].push_back(static_cast<int>(
          WholeNumber(points, "a point of " + team, std::numeric_limits<int>::min(), kMaxInt)));
    result.score[t] = static_cast<int>(
        WholeNumber(line.at("score").at(team), "\"score\" of " + team, 0, kMaxInt));
    result.time_ms[t] = WholeNumber(line.at("time_ms").at(team), "\"time_ms\" of " + team, 0,
                                    std::numeric_limits<int64_t>::max());
    // Without "start_score" both stay 0.
    if (line.contains("start_score"))
      result.start_score[t] = static_cast<int>(
          WholeNumber(line.at("start_score").at(team), "\"start_score\" of " + team, 0, kMaxInt));
  }
  result.winner = seat_of("winner", true);
  result.reason = line.at("reason").get<std::string>();
  if (line.contains("failed")) result.failed = seat_of("failed", false);
  if (line.contains("detail")) result.detail = line.at("detail").get<std::string>();
  // value() throws if the field exists with a non-boolean type.
  result.isolated = line.value("isolated", false);
  ReadShotsAndTallies(line, result);
  return result;
}

}  // namespace record
