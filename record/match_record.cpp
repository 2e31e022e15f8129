#include "record/match_record.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <utility>

#include "protocol/tally.h"
#include "record/bounded_json.h"
#include "record/situation_json.h"
#include "rules/end_points.h"
#include "rules/game.h"
#include "rules/mixed_doubles.h"
#include "rules/rules.h"
#include "rules/situation.h"

namespace record {
namespace {

using Json = nlohmann::ordered_json;

// Whether a value is a number that a float holds: finite, and no larger than
// the largest float (a larger one would turn infinite as a float).
bool FitsFloat(const Json& value) {
  return value.is_number() &&
         std::abs(value.get<double>()) <= double{std::numeric_limits<float>::max()};
}

// Checks of one line's fields; every failure names the line and the field.
class LineCheck {
 public:
  LineCheck(const Json& line, int number) : line_(line), number_(number) {}

  [[noreturn]] void Fail(const std::string& what) const {
    throw NotARecord("line " + std::to_string(number_) + ": " + what);
  }

  const Json& Field(const Json& object, const std::string& key) const {
    const auto it = object.find(key);
    if (it == object.end()) Fail("no \"" + key + "\"");
    return *it;
  }
  const Json& Field(const std::string& key) const { return Field(line_, key); }

  int64_t Whole(const Json& object, const std::string& key, int64_t low, int64_t high) const {
    const Json& value = Field(object, key);
    if (!value.is_number_integer() || value.get<int64_t>() < low || value.get<int64_t>() > high)
      Fail("\"" + key + "\" is not a whole number from " + std::to_string(low) + " to " +
           std::to_string(high));
    return value.get<int64_t>();
  }
  int64_t Whole(const std::string& key, int64_t low, int64_t high) const {
    return Whole(line_, key, low, high);
  }

  double Number(const Json& object, const std::string& key) const {
    const Json& value = Field(object, key);
    if (!value.is_number() || !std::isfinite(value.get<double>()))
      Fail("\"" + key + "\" is not a finite number");
    return value.get<double>();
  }

  void Text(const Json& object, const std::string& key) const {
    if (!Field(object, key).is_string()) Fail("\"" + key + "\" is not text");
  }

  void Team(const Json& object, const std::string& key, bool none_allowed = false) const {
    const Json& value = Field(object, key);
    const bool team = value == "A" || value == "B";
    if (!team && !(none_allowed && value == "none"))
      Fail("\"" + key + "\" is not " + (none_allowed ? "A, B or none" : "A or B"));
  }

  const Json& Object(const Json& object, const std::string& key) const {
    const Json& value = Field(object, key);
    if (!value.is_object()) Fail("\"" + key + "\" is not an object");
    return value;
  }

  // An object with a value for each team, each checked by `check`.
  template <typename Check>
  void PerTeam(const std::string& key, Check check) const {
    const Json& both = Object(line_, key);
    for (const char* team : {"A", "B"}) {
      Field(both, team);
      check(both, std::string(team));
    }
  }

  float Float(const Json& object, const std::string& key) const {
    const double value = Number(object, key);
    if (!FitsFloat(Field(object, key))) Fail("\"" + key + "\" is beyond the range of a float");
    return static_cast<float>(value);
  }

  ShotVelocity Velocity(const std::string& key) const {
    const Json& v = Object(line_, key);
    ShotVelocity velocity{};
    velocity.vx = Float(v, "vx");
    velocity.vy = Float(v, "vy");
    velocity.curl = static_cast<uint8_t>(Whole(v, "curl", 0, 1));
    return velocity;
  }

  std::array<StonePosition, rules::kStonesPerEnd> Stones() const {
    const Json& stones = Field("stones");
    std::array<StonePosition, rules::kStonesPerEnd> positions{};
    if (!stones.is_array() || stones.size() != positions.size())
      Fail("\"stones\" is not a list of 16 positions");
    for (size_t i = 0; i < positions.size(); ++i) {
      const Json& s = stones[i];
      if (!s.is_array() || s.size() != 2 || !FitsFloat(s[0]) || !FitsFloat(s[1]))
        Fail("stone " + std::to_string(i) + " is not an [x, y] pair of numbers that floats hold");
      positions[i] = {static_cast<float>(s[0].get<double>()),
                      static_cast<float>(s[1].get<double>())};
    }
    return positions;
  }

 private:
  const Json& line_;
  int number_;
};

// The team a checked "A" or "B" names.
rules::Team TeamOf(const Json& letter) { return letter == "A" ? rules::Team::kA : rules::Team::kB; }

// Each team's value of a checked object of them, A then B.
template <typename T>
std::array<T, 2> BothTeams(const Json& both) {
  return {both.at("A").get<T>(), both.at("B").get<T>()};
}

constexpr int64_t kMaxEnds = 10;
constexpr int64_t kMaxInt = std::numeric_limits<int64_t>::max();

// The first format whose match line names the players.
constexpr int64_t kNamesFormat = 3;
// The first format whose match line says how the shots' seeds were made.
constexpr int64_t kShotSeedsFormat = 4;

constexpr int64_t kMaxSeed = std::numeric_limits<uint32_t>::max();

// What the match line says of the shots' seeds, for the lines after it.
struct SeedRule {
  bool stated = false;                  // from format 4: each seed is checked against it
  std::optional<uint64_t> public_seed;  // stated public; none when stated secret
};

// The game seed of the match line's options, a whole number of 64 bits.
uint64_t OptionsSeed(const LineCheck& check, const Json& options) {
  const Json& seed = check.Field(options, "seed");
  if (!seed.is_number_unsigned()) check.Fail("\"seed\" is not a whole number from 0 to 2^64-1");
  return seed.get<uint64_t>();
}

// From format 4, how the shots' seeds were made: "public" from "seed", or
// "secret" without one; before, a "seed" of its own.
SeedRule ReadShotSeeds(const LineCheck& check, const Json& options, int64_t format,
                       MatchRecord& record) {
  SeedRule rule;
  if (format < kShotSeedsFormat) {
    record.options.seed = OptionsSeed(check, options);
    return rule;
  }
  rule.stated = true;
  const Json& name = check.Field(options, "shot_seeds");
  const std::optional<seeds::Derivation> derivation =
      name.is_string() ? seeds::DerivationByName(name.get<std::string>()) : std::nullopt;
  if (!derivation) check.Fail("\"shot_seeds\" " + name.dump() + " is not public or secret");
  record.shot_seeds = *derivation;
  if (*derivation == seeds::Derivation::kPublic) {
    rule.public_seed = OptionsSeed(check, options);
    record.options.seed = rule.public_seed;
  } else if (options.contains("seed"))
    check.Fail("a \"seed\" in a game of secret shot seeds");
  return rule;
}

// The match line; sets the record's rule set, names and shot seeds.
SeedRule ReadMatchLine(const LineCheck& check, const Json& line, MatchRecord& record) {
  // Step 1. A format this program reads; none is format 1's layout.
  int64_t format = kOldestReadableFormat;
  if (line.contains("format")) {
    const Json& value = line["format"];
    if (!value.is_number_integer() || value.get<int64_t>() < kOldestReadableFormat ||
        value.get<int64_t>() > kNewestReadableFormat)
      check.Fail("record format " + value.dump() + ", but this program reads formats " +
                 std::to_string(kOldestReadableFormat) + " to " +
                 std::to_string(kNewestReadableFormat) + " only");
    format = value.get<int64_t>();
  }
  record.format = static_cast<int>(format);
  // Step 2. The players, and from format 3 their names.
  const Json& players = check.Object(line, "players");
  const Json& names = format >= kNamesFormat ? check.Object(line, "names") : players;
  for (const char* team : {"A", "B"}) {
    check.Text(players, team);
    check.Text(names, team);
  }
  record.names = BothTeams<std::string>(names);
  record.commands = BothTeams<std::string>(players);
  // Step 3. The options.
  const Json& options = check.Object(line, "options");
  record.options.ends = static_cast<int>(check.Whole(options, "ends", 1, kMaxEnds));
  record.options.time_ms = check.Whole(options, "time_ms", 0, kMaxInt);
  record.options.noise = check.Number(options, "noise");
  const SeedRule rule = ReadShotSeeds(check, options, format, record);
  // Step 4. The rule set: records before format 2 have the standard game's.
  record.rules = rules::RuleSet::kStandard;
  if (options.contains("rules")) {
    const Json& rules = options["rules"];
    const auto& sets = rules::RuleSetsByName();
    const auto named = rules.is_string() ? sets.find(rules.get<std::string>()) : sets.end();
    if (named == sets.end()) check.Fail("\"rules\" " + rules.dump() + " is not a rule set");
    record.rules = named->second;
  }
  // Step 5. From format 3, the situation the game started from, if any.
  if (format < kNamesFormat || !line.contains("start")) return rule;
  std::string problem;
  record.start =
      record::SituationFromJson(nlohmann::json::parse(line["start"].dump()),
                                static_cast<int>(options["ends"].get<int64_t>()), problem);
  if (!record.start) check.Fail("\"start\": " + problem);
  if (record.start->rules != record.rules) check.Fail("\"start\" is of other rules than the game");
  return rule;
}

// An end's opening position, from its placement line (mixed doubles).
struct Opening {
  int end = -1;  // -1: no placement waits for its end's first shot
  std::array<StonePosition, rules::kStonesPerEnd> stones{};
};

// The end and the stones of a placement line, checked; the line kept in
// the record's placements.
Opening ReadPlacementLine(const LineCheck& check, const Json& line, int number,
                          MatchRecord& record) {
  const int end = static_cast<int>(check.Whole("end", 0, kMaxEnds - 1));
  for (const char* key : {"decider", "hammer"}) check.Team(line, key);
  const Json& placement = check.Field("placement");
  const Json& side = check.Field("side");
  const bool power_play = placement == "powerplay";
  if (!power_play && placement != "house" && placement != "guard")
    check.Fail("\"placement\" is not house, guard or powerplay");
  if (power_play ? side != "-" && side != "+" : !side.is_null())
    check.Fail("\"side\" is not - or + for a power play, null otherwise");
  check.Whole("time_ms", 0, kMaxInt);
  check.PerTeam("power_plays", [&](const Json& o, const std::string& t) {
    check.Whole(o, t, 0, rules::mixed_doubles::kPowerPlaysPerGame);
  });
  const Opening opening{end, check.Stones()};
  record.placements.push_back({number, end, TeamOf(line["decider"]), TeamOf(line["hammer"]),
                               BothTeams<int>(line["power_plays"])});
  return opening;
}

// People count ends and shots from 1.
std::string Where(int end, int shot) {
  return "end " + std::to_string(end + 1) + " shot " + std::to_string(shot + 1);
}

RecordedShot ReadShotLine(const LineCheck& check, const Json& line, int number,
                          const SeedRule& rule) {
  RecordedShot shot;
  shot.line = number;
  shot.end = static_cast<int>(check.Whole("end", 0, kMaxEnds - 1));
  shot.shot = static_cast<int>(check.Whole("shot", 0, rules::kLastStone));
  check.Team(line, "team");
  shot.team = TeamOf(line["team"]);
  shot.sent = check.Velocity("sent");
  // The seed: a secret game's are not known until it is over; a public
  // game's from format 4 is the one its game seed gives.
  if (!rule.stated) {
    shot.seed = static_cast<uint32_t>(check.Whole("seed", 0, kMaxSeed));
  } else if (!rule.public_seed) {
    if (line.contains("seed")) check.Fail("a shot seed in a game of secret shot seeds");
  } else {
    const int64_t seed = check.Whole("seed", 1, kMaxSeed);
    if (seed != seeds::Seeding::FromSeed(*rule.public_seed).ShotSeedOf(shot.end, shot.shot))
      check.Fail("the seed of " + Where(shot.end, shot.shot) + " is not the one its game seed " +
                 std::to_string(*rule.public_seed) + " gives");
    shot.seed = static_cast<uint32_t>(seed);
  }
  shot.played = check.Velocity("played");
  if (!check.Field("void").is_boolean()) check.Fail("\"void\" is not true or false");
  shot.void_shot = check.Field("void").get<bool>();
  shot.time_ms = check.Whole("time_ms", 0, kMaxInt);
  shot.stones = check.Stones();
  return shot;
}

// A shot follows the one before it: end by end, from the rule set's first
// delivered stone to its last.
void CheckShotOrder(const LineCheck& check, const MatchRecord& record, const RecordedShot& shot) {
  const int first_stone = rules::FirstDeliveredStone(record.rules);
  const bool first = record.shots.empty();
  const RecordedShot* last = first ? nullptr : &record.shots.back();
  const int first_end = record.start ? record.start->end : 0;
  const int first_shot = record.start ? record.start->shot : first_stone;
  const bool in_order = first ? shot.end == first_end && shot.shot == first_shot
                        : last->shot == rules::LastDeliveredStone(record.rules)
                            ? shot.end == last->end + 1 && shot.shot == first_stone
                            : shot.end == last->end && shot.shot == last->shot + 1;
  if (!in_order) check.Fail(Where(shot.end, shot.shot) + " is out of order");
}

// The end whose first shot comes next.
int NextEnd(const MatchRecord& record) {
  if (record.shots.empty()) return record.start ? record.start->end + 1 : 0;
  const RecordedShot& last = record.shots.back();
  return last.shot == rules::LastDeliveredStone(record.rules) ? last.end + 1 : last.end;
}

// The ends as the end lines told them, end by end, that the result line
// must agree with.
struct EndsSoFar {
  int first_end = 0;  // the situation's end, or 0
  std::array<int, 2> start_score{};
  std::array<std::vector<int>, 2> points;
  std::array<int64_t, 2> totals{};  // after the last end line, from the start score
};

EndsSoFar StartOfEnds(const MatchRecord& record) {
  EndsSoFar ends;
  if (record.start) {
    ends.first_end = record.start->end;
    ends.start_score = record.start->score;
    ends.totals = {record.start->score[0], record.start->score[1]};
  }
  return ends;
}

std::string ScoreText(const std::array<int64_t, 2>& score) {
  return std::to_string(score[0]) + "-" + std::to_string(score[1]);
}

// An end line: its fields, then its end, points and totals, each the next
// of the ends so far, under the rules; kept in the record's ends.
void ReadEndLine(const LineCheck& check, const Json& line, int number, MatchRecord& record,
                 EndsSoFar& ends) {
  const rules::RuleSet rules = record.rules;
  const int64_t end = check.Whole("end", 0, kMaxEnds - 1);
  check.Team(line, "hammer");
  const char* next = rules == rules::RuleSet::kMixedDoubles ? "next_decider" : "next_hammer";
  check.Team(line, next);
  std::array<int64_t, 2> points{}, totals{};
  const int most = rules::MaxScore(rules, 1);
  check.PerTeam("points", [&](const Json& o, const std::string& t) {
    points[t == "A" ? 0 : 1] = check.Whole(o, t, 0, most);
  });
  check.PerTeam("totals", [&](const Json& o, const std::string& t) {
    totals[t == "A" ? 0 : 1] = check.Whole(o, t, 0, kMaxInt);
  });
  std::array<int64_t, 2> clock_ms{};
  check.PerTeam("clock_ms", [&](const Json& o, const std::string& t) {
    clock_ms[t == "A" ? 0 : 1] = check.Whole(o, t, -kMaxInt, kMaxInt);
  });
  const int64_t due = ends.first_end + static_cast<int64_t>(ends.points[0].size());
  if (end != due)
    check.Fail("an end line for end " + std::to_string(end + 1) + " where end " +
               std::to_string(due + 1) + " is next");
  for (int t = 0; t < 2; ++t) ends.points[t].push_back(static_cast<int>(points[t]));
  const std::string wrong = rules::WhatIsWrongWithEnds(ends.points, ends.start_score, rules,
                                                       record.options.ends, ends.first_end);
  if (!wrong.empty()) check.Fail(wrong);
  for (int t = 0; t < 2; ++t) ends.totals[t] += points[t];
  if (totals != ends.totals)
    check.Fail("\"totals\" " + ScoreText(totals) + " are not the ends' " + ScoreText(ends.totals));
  record.ends.push_back({number,
                         static_cast<int>(end),
                         TeamOf(line["hammer"]),
                         TeamOf(line[next]),
                         {static_cast<int>(points[0]), static_cast<int>(points[1])},
                         totals,
                         clock_ms});
}

// A secret game's secret line: its secret, and the seed of every shot before
// it, each the one the secret gives.
void ReadSecretLine(const LineCheck& check, MatchRecord& record) {
  const Json& text = check.Field("secret");
  const std::optional<seeds::Secret> secret =
      text.is_string() ? seeds::SecretFromHex(text.get<std::string>()) : std::nullopt;
  if (!secret) check.Fail("\"secret\" is not 32 hex digits");
  const Json& listed = check.Field("seeds");
  if (!listed.is_array() || listed.size() != record.shots.size())
    check.Fail("\"seeds\" is not a list of one seed for each of the " +
               std::to_string(record.shots.size()) + " shots");
  const seeds::Seeding seeding = seeds::Seeding::FromSecret(*secret);
  for (size_t i = 0; i < record.shots.size(); ++i) {
    const RecordedShot& shot = record.shots[i];
    if (listed[i] != seeding.ShotSeedOf(shot.end, shot.shot))
      check.Fail("the seed of " + Where(shot.end, shot.shot) + " is not the one the secret gives");
  }
  record.secret = secret;
}

// The result's points, score and winner against the end lines and the
// rules: its points are the end lines' own, its score what they add up to,
// and a game played out won by the team with more points.
void CheckResultAgainstEnds(const LineCheck& check, const Json& line, const EndsSoFar& ends) {
  std::array<int64_t, 2> score{};
  for (int t = 0; t < 2; ++t) {
    const char* team = t == 0 ? "A" : "B";
    const Json& points = line["points"][team];
    const bool same = points.size() == ends.points[t].size() &&
                      std::equal(points.begin(), points.end(), ends.points[t].begin(),
                                 [](const Json& p, int e) { return p.get<int64_t>() == e; });
    if (!same)
      check.Fail("\"points\" of " + std::string(team) + " are not the ones of the end lines");
    const int64_t start =
        line.contains("start_score") ? line["start_score"][team].get<int64_t>() : 0;
    if (start != ends.start_score[t])
      check.Fail("\"start_score\" of " + std::string(team) + " is " + std::to_string(start) +
                 ", the situation's " + std::to_string(ends.start_score[t]));
    score[t] = line["score"][team].get<int64_t>();
  }
  if (score != ends.totals)
    check.Fail("\"score\" " + ScoreText(score) + " is not what the ends add up to, " +
               ScoreText(ends.totals));
  const std::string reason = line["reason"].get<std::string>();
  const bool draw = reason == rules::EndingName(rules::Ending::kDraw);
  if (!draw && reason != rules::EndingName(rules::Ending::kScore)) return;
  const std::string by_score = score[0] > score[1] ? "A" : score[1] > score[0] ? "B" : "none";
  if (line["winner"] != by_score || draw != (by_score == "none"))
    check.Fail("\"winner\" " + line["winner"].get<std::string>() + " and \"reason\" " + reason +
               " disagree with the score " + ScoreText(score));
}

// From format 5, each team's stones thrown; with tally lines, what each
// player reported of itself: names to whole numbers.
void CheckShotsAndTallies(const LineCheck& check, const Json& line) {
  if (line.contains("shots"))
    check.PerTeam("shots",
                  [&](const Json& o, const std::string& t) { check.Whole(o, t, 0, kMaxInt); });
  if (line.contains("tallies"))
    check.PerTeam("tallies", [&](const Json& o, const std::string& t) {
      const Json& tallies = check.Object(o, t);
      if (tallies.size() > protocol::kMaxTallies)
        check.Fail("\"tallies\" of " + t + " has more than " +
                   std::to_string(protocol::kMaxTallies) + " names");
      for (const auto& [name, value] : tallies.items()) {
        if (!protocol::IsTallyName(name))
          check.Fail("\"tallies\" of " + t + " has a name no tally has");
        check.Whole(tallies, name, 0, protocol::kMaxTallyValue);
      }
    });
}

void CheckResultLine(const LineCheck& check, const Json& line, const EndsSoFar& ends,
                     MatchRecord& record) {
  // Step 1. Its fields, and what they say against the end lines.
  check.Team(line, "winner", true);
  check.Text(line, "reason");
  check.PerTeam("score",
                [&](const Json& o, const std::string& t) { check.Whole(o, t, 0, kMaxInt); });
  check.PerTeam("points", [&](const Json& o, const std::string& t) {
    const Json& points = o[t];
    if (!points.is_array()) check.Fail("\"points\" of " + t + " is not a list");
    for (const Json& p : points)
      if (!p.is_number_integer()) check.Fail("\"points\" of " + t + " holds a non-number");
  });
  check.PerTeam("time_ms",
                [&](const Json& o, const std::string& t) { check.Whole(o, t, 0, kMaxInt); });
  if (line.contains("start_score"))
    check.PerTeam("start_score",
                  [&](const Json& o, const std::string& t) { check.Whole(o, t, 0, kMaxInt); });
  if (line.contains("failed")) check.Team(line, "failed");
  if (line.contains("detail")) check.Text(line, "detail");
  if (line.contains("isolated") && !line["isolated"].is_boolean())
    check.Fail("\"isolated\" is not true or false");
  CheckResultAgainstEnds(check, line, ends);
  CheckShotsAndTallies(check, line);
  // Step 2. Its result, as every reader of result lines reads it (its
  // numbers in the ranges of a game's: no stones or points beyond an int).
  try {
    record.result = ResultFromLine(nlohmann::json(line));
  } catch (const std::exception& e) {
    check.Fail(e.what());
  }
}

// Adds a shot read from its line, after the shots before it, with the
// position before it: the situation's, the last shot's, or in mixed doubles
// the end's opening (which it uses up).
void AddShot(const LineCheck& check, RecordedShot shot, Opening& opening, MatchRecord& record) {
  CheckShotOrder(check, record, shot);
  if (record.shots.empty() && record.start) {
    shot.before = record.start->stones;
  } else if (shot.shot != rules::FirstDeliveredStone(record.rules)) {
    shot.before = record.shots.back().stones;
  } else if (record.rules == rules::RuleSet::kMixedDoubles) {
    if (opening.end != shot.end)
      check.Fail("end " + std::to_string(shot.end + 1) + " has no placement line before it");
    shot.before = opening.stones;
    opening = Opening{};
  }
  record.shots.push_back(shot);
}

}  // namespace

MatchRecord ReadRecord(const std::vector<std::string>& lines) {
  MatchRecord record;
  // Mixed doubles: the opening position of the end that the last placement
  // line placed, until its first shot.
  Opening opening;
  SeedRule rule;
  EndsSoFar ends;
  if (lines.empty()) throw NotARecord("not a match record: it is empty");
  for (size_t index = 0; index < lines.size(); ++index) {
    const int number = static_cast<int>(index) + 1;
    // Step 1. A JSON object with a type.
    std::string problem;
    std::optional<Json> parsed = record::ParseBoundedLine<Json>(lines[index], problem);
    if (!parsed) throw NotARecord("line " + std::to_string(number) + ": " + problem);
    Json line = std::move(*parsed);
    const LineCheck check(line, number);
    if (!line.is_object()) check.Fail("not a JSON object");
    const Json& type = check.Field("type");
    if (!type.is_string()) check.Fail("\"type\" is not text");
    if (record.finished) check.Fail("a line after the result line");
    if (record.secret && type != "result")
      check.Fail("a line after the secret line but the result");

    // Step 2. The match line first, then shots, ends and the result.
    const bool mixed_doubles = record.rules == rules::RuleSet::kMixedDoubles;
    if (index == 0) {
      if (type != "match") check.Fail("the first line is not the match line (\"type\": \"match\")");
      rule = ReadMatchLine(check, line, record);
      ends = StartOfEnds(record);
    } else if (type == "shot") {
      AddShot(check, ReadShotLine(check, line, number, rule), opening, record);
    } else if (type == "placement" && mixed_doubles) {
      const bool placed_already = opening.end >= 0;
      opening = ReadPlacementLine(check, line, number, record);
      if (placed_already || opening.end != NextEnd(record) ||
          (!record.shots.empty() && record.shots.back().end == opening.end))
        check.Fail("a placement line for end " + std::to_string(opening.end + 1) + " out of order");
    } else if (type == "end") {
      ReadEndLine(check, line, number, record, ends);
    } else if (type == "secret" && rule.stated && record.shot_seeds == seeds::Derivation::kSecret) {
      ReadSecretLine(check, record);
    } else if (type == "result") {
      if (rule.stated && record.shot_seeds == seeds::Derivation::kSecret && !record.secret)
        check.Fail("a result before the secret line of a game of secret shot seeds");
      CheckResultLine(check, line, ends, record);
      record.finished = true;
    } else {
      check.Fail("unknown line type " + type.dump());
    }
    record.lines.push_back(std::move(line));
  }
  return record;
}

std::vector<std::string> RecordLines(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw NotARecord("cannot read it");
  std::vector<std::string> lines;
  std::string line;
  size_t bytes = 0;
  while (std::getline(file, line)) {
    // Counted as read, so that a pipe or a growing file is bounded too.
    bytes += line.size() + 1;
    if (bytes > kMaxRecordBytes + 1)
      throw NotARecord("larger than " + std::to_string(kMaxRecordBytes) +
                       " bytes: no game's record is so long");
    lines.push_back(std::move(line));
  }
  if (file.bad()) throw NotARecord("cannot read it");
  if (lines.empty()) throw NotARecord("not a match record: it is empty");
  return lines;
}

}  // namespace record
