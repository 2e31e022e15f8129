/*
 * Builds and reads the lines of a tournament's results file: HeaderLine and GameLine write the
 * header and each game as ordered JSON, while IdentityFromHeader, ShardOf and WhatDiffers read a
 * header back and compare it with a run. Options, Players and SchedulePart serve both directions,
 * so a header written for a run compares equal to the parts recomputed for that run later. The
 * header's format decides how pairs are seeded: from kSecretSeedsFormat on, each game line carries
 * a hex secret, and before it a public integer seed. PairSeedOf, GameLine and WhatDiffers all
 * follow the Identity's shot_seeds.
 */
#include "tournament/results.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>
#include <stdexcept>
#include <utility>

#include "cli/version.h"

namespace tournament {
namespace {

// Seat 0 is A and seat 1 is B; any other value, a negative one for instance, gives "none".
std::string Letter(int seat) { return seat == 0 ? "A" : seat == 1 ? "B" : "none"; }

// Keys come in a fixed order, and an absent time, sprt or suite is written as null rather than
// left out, because IdentityFromHeader reads "time" and "sprt" with at() and would refuse a header
// without them.
nlohmann::ordered_json Options(const Identity& identity) {
  return {
      {"games", identity.games},
      {"seed", identity.seed},
      {"rules", rules::RuleSetName(identity.rules)},
      {"ends", identity.ends},
      {"time", identity.time_seconds ? nlohmann::ordered_json(*identity.time_seconds)
                                     : nlohmann::ordered_json(nullptr)},
      {"noise", identity.noise},
      {"gauntlet", identity.gauntlet},
      {"sprt", identity.sprt.empty() ? nlohmann::ordered_json(nullptr)
                                     : nlohmann::ordered_json(identity.sprt)},
      {"suite", identity.suite ? nlohmann::ordered_json{{"file", identity.suite->file},
                                                        {"hash", identity.suite->hash},
                                                        {"situations", identity.suite->situations}}
                               : nlohmann::ordered_json(nullptr)}};
}

// The entrants' order is kept, and WhatDiffers compares this list whole, so the same players in
// another order count as different players.
nlohmann::ordered_json Players(const std::vector<Entrant>& entrants) {
  nlohmann::ordered_json players = nlohmann::ordered_json::array();
  for (const Entrant& e : entrants) players.push_back({{"name", e.name}, {"command", e.command}});
  return players;
}

// How the pairs of a header's file got their seeds: secret from format 4.
seeds::Derivation ShotSeedsOf(const nlohmann::json& header) {
  // A missing or non-unsigned "format" counts as public: format 3 gives kPublic, while 4 and 5
  // give kSecret.
  const nlohmann::json format = header.value("format", nlohmann::json());
  const bool secret = format.is_number_unsigned() && format.get<uint64_t>() >= kSecretSeedsFormat;
  return secret ? seeds::Derivation::kSecret : seeds::Derivation::kPublic;
}

// The pair seeds of a derivation, in words.
std::string PairSeedsWords(seeds::Derivation derivation) {
  // With kSecretSeedsFormat at 4, the public wording reads "results format 3 or older".
  return derivation == seeds::Derivation::kSecret
             ? "secret ones"
             : "public ones (results format " + std::to_string(kSecretSeedsFormat - 1) +
                   " or older)";
}

nlohmann::ordered_json SchedulePart(const Schedule& schedule) {
  nlohmann::ordered_json pairings = nlohmann::ordered_json::array();
  // Each pairing is written as a two-element array [first, second], and "games" is the whole
  // schedule's total, not the shard's.
  for (const Pairing& p : schedule.pairings) pairings.push_back({p.first, p.second});
  return {{"pairings", pairings},
          {"pairs_per_pairing", schedule.pairs_per_pairing},
          {"games", schedule.TotalGames()}};
}

}  // namespace

nlohmann::ordered_json HeaderLine(const Identity& identity, const Schedule& schedule,
                                  const Shard& shard) {
  // A file of public pairs (merged from older files) keeps their format.
  const int format =
      identity.shot_seeds == seeds::Derivation::kSecret ? kResultsFormat : kSecretSeedsFormat - 1;
  nlohmann::ordered_json header = {{"type", "tournament"},
                                   {"format", format},
                                   {"version", cli::ProgramVersion("curling-tournament")},
                                   {"players", Players(identity.entrants)},
                                   {"options", Options(identity)},
                                   {"schedule", SchedulePart(schedule)}};
  // A whole tournament writes no "shard" key, which ShardOf reads back as the whole schedule.
  if (!shard.Whole()) header["shard"] = {{"index", shard.index}, {"count", shard.count}};
  return header;
}

nlohmann::ordered_json GameLine(const GameOutcome& g, const std::vector<Entrant>& entrants) {
  nlohmann::ordered_json line = {
      {"type", "game"}, {"pairing", g.key.pairing}, {"pair", g.key.pair}, {"leg", g.key.leg}};
  // The variant's alternative chooses the field: a uint64_t goes out as "seed", a secret as hex
  // under "secret", and the reader expects whichever one the header's format implies.
  if (const auto* seed = std::get_if<uint64_t>(&g.seed))
    line["seed"] = *seed;
  else
    line["secret"] = seeds::Hex(std::get<seeds::Secret>(g.seed));
  // Seats are indexes into `entrants` and must lie within it; the line holds names, which the
  // reader maps back to indexes.
  line["A"] = entrants[g.seat[0]].name;
  line["B"] = entrants[g.seat[1]].name;
  line["points"] = {{"A", g.points[0]}, {"B", g.points[1]}};
  line["score"] = {{"A", g.score[0]}, {"B", g.score[1]}};
  line["winner"] = Letter(g.winner);
  line["reason"] = g.reason;
  line["time_ms"] = {{"A", g.time_ms[0]}, {"B", g.time_ms[1]}};
  line["isolated"] = g.isolated;
  // A start of 0–0 (both zero) writes no "start_score" at all.
  if (g.start_score != std::array<int, 2>{})
    line["start_score"] = {{"A", g.start_score[0]}, {"B", g.start_score[1]}};
  // Optional fields are written only when they carry something: "failed" only for a real seat, and
  // "detail", "shots" and "tallies" only when present or non-empty.
  if (g.failed >= 0) line["failed"] = Letter(g.failed);
  if (!g.detail.empty()) line["detail"] = g.detail;
  if (g.shots) line["shots"] = {{"A", (*g.shots)[0]}, {"B", (*g.shots)[1]}};
  if (!g.tallies[0].empty() || !g.tallies[1].empty())
    line["tallies"] = {{"A", g.tallies[0]}, {"B", g.tallies[1]}};
  return line;
}

bool NotPlayed(const GameOutcome& game) {
  // Shots that are unknown make this false. For example, failed 1 with shots {3, 0} is not played,
  // while failed 1 with shots {3, 2} is.
  return game.failed >= 0 && game.shots && (*game.shots)[game.failed] == 0;
}

PairSeed PairSeedOf(const Identity& identity, const GameKey& key) {
  // Only the run seed, the pairing and the pair go in, never the leg, so both legs of a pair get
  // the same seed.
  if (identity.shot_seeds == seeds::Derivation::kSecret)
    return GameSecret(identity.seed, key.pairing, key.pair);
  return GameSeed(identity.seed, key.pairing, key.pair);
}

GameOutcome OutcomeFromResult(const nlohmann::json& result, const GameKey& key,
                              const PairSeed& seed, const std::array<int, 2>& seat) {
  GameOutcome g;
  // Assigning through the base reference fills only the RecordedResult part from the line; key,
  // seed and seat come from the caller instead.
  static_cast<record::RecordedResult&>(g) = record::ResultFromLine(result);
  g.key = key;
  g.seed = seed;
  g.seat = seat;
  return g;
}

std::string WhatDiffers(const nlohmann::json& header, const Identity& identity,
                        const Schedule& schedule, const std::string& ours) {
  // The checks run in order (seeds, players, options, schedule), and only the first difference is
  // reported.
  if (const seeds::Derivation theirs = ShotSeedsOf(header); theirs != identity.shot_seeds)
    return "the pairs' shot seeds differ: the file's games have " + PairSeedsWords(theirs) + ", " +
           ours + "'s " + PairSeedsWords(identity.shot_seeds);
  const nlohmann::json players = Players(identity.entrants);
  if (header.value("players", nlohmann::json()) != players)
    return "the players differ: the file has " + header.value("players", nlohmann::json()).dump() +
           ", " + ours + " " + players.dump();
  const nlohmann::json options = Options(identity);
  nlohmann::json theirs = header.value("options", nlohmann::json::object());
  // Older headers get defaults before the comparison: no "rules" (format 1) means the standard
  // set, and no "suite" (before format 3) means null, so they still match a current run's options.
  if (theirs.is_object() && !theirs.contains("rules"))
    theirs["rules"] = rules::RuleSetName(rules::RuleSet::kStandard);
  if (theirs.is_object() && !theirs.contains("suite")) theirs["suite"] = nullptr;
  // Only our own option keys are walked, so extra keys in the file's options are ignored; a key's
  // name becomes the flag in the message, as in "--noise differs".
  for (const auto& [key, value] : options.items())
    if (theirs.value(key, nlohmann::json()) != value)
      return "--" + key + " differs: the file has " + theirs.value(key, nlohmann::json()).dump() +
             ", " + ours + " " + value.dump();
  // SchedulePart is ordered_json, so it is converted to plain json before the comparison with the
  // header's value.
  if (header.value("schedule", nlohmann::json()) != nlohmann::json(SchedulePart(schedule)))
    return "the schedule differs";
  return "";
}

std::string NewResultsName() {
  // The name is stamped to the second from local time; the loop then tries "-2", "-3" and so on
  // until no file of that name exists.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "tournament-%Y%m%d-%H%M%S", &local);
  std::string name = std::string(stamp) + ".jsonl";
  for (int n = 2; std::filesystem::exists(name); ++n)
    name = std::string(stamp) + "-" + std::to_string(n) + ".jsonl";
  return name;
}

Identity IdentityFromHeader(const nlohmann::json& header) {
  try {
    Identity id;
    id.shot_seeds = ShotSeedsOf(header);
    const nlohmann::json& players = header.at("players");
    // The player count is capped before any player is read.
    if (!players.is_array() || players.size() > static_cast<size_t>(kMaxEntrants))
      throw std::runtime_error("\"players\" is not a list of at most " +
                               std::to_string(kMaxEntrants));
    for (const nlohmann::json& player : players)
      id.entrants.push_back(
          {player.at("name").get<std::string>(), player.at("command").get<std::string>()});
    const nlohmann::json& options = header.at("options");
    // Whole numbers in their ranges: json would read 1e10 or -1 as some int.
    const auto whole = [&options](const char* key, uint64_t low, uint64_t high) {
      const nlohmann::json& value = options.at(key);
      const bool in_range = value.is_number_unsigned() && value.get<uint64_t>() >= low &&
                            value.get<uint64_t>() <= high;
      if (!in_range)
        throw std::runtime_error(std::string("\"") + key + "\" is not a whole number from " +
                                 std::to_string(low) + " to " + std::to_string(high));
      return value.get<uint64_t>();
    };
    id.games = static_cast<int>(whole("games", 1, kMaxGamesPerPairing));
    id.seed = whole("seed", 0, UINT64_MAX);
    // A missing "rules" (format 1) falls back to the standard set's name, and any name not in
    // RuleSetsByName is refused.
    const std::string rules =
        options.value("rules", std::string(rules::RuleSetName(rules::RuleSet::kStandard)));
    if (!rules::RuleSetsByName().contains(rules))
      throw std::runtime_error("\"rules\" " + rules + " is not a rule set");
    id.rules = rules::RuleSetsByName().at(rules);
    id.ends = static_cast<int>(whole("ends", 1, rules::kMaxEnds));
    // "time" and "sprt" must be present but may be null, which leaves them unset in the Identity.
    if (!options.at("time").is_null()) id.time_seconds = options.at("time").get<double>();
    id.noise = options.at("noise").get<double>();
    id.gauntlet = options.at("gauntlet").get<bool>();
    if (!options.at("sprt").is_null()) id.sprt = options.at("sprt").get<std::string>();
    // "suite" may be missing or null, meaning no suite; a suite read here has an empty path.
    if (options.contains("suite") && !options.at("suite").is_null()) {
      const nlohmann::json& suite = options.at("suite");
      id.suite = Suite{"", suite.at("file").get<std::string>(), suite.at("hash").get<std::string>(),
                       static_cast<int>(WholeNumber(suite.at("situations"), "\"situations\"", 1,
                                                    std::numeric_limits<int>::max()))};
    }
    if (id.entrants.size() < 2 || id.games < 1)
      throw std::runtime_error("fewer than two players or no game");
    std::set<std::string> names;
    // Names must be unique because game lines identify players by name, and the reader takes the
    // first match.
    for (const Entrant& e : id.entrants)
      if (!names.insert(e.name).second) throw std::runtime_error("two players are named " + e.name);
    return id;
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("not a whole tournament header: ") + e.what());
  }
}

Shard ShardOf(const nlohmann::json& header) {
  // With no "shard" key, the default Shard stands for the whole schedule.
  if (!header.contains("shard")) return {};
  try {
    const nlohmann::json& index = header.at("shard").at("index");
    const nlohmann::json& count = header.at("shard").at("count");
    // Whole numbers only: json would read 1e10 as some int.
    if (index.is_number_unsigned() && count.is_number_unsigned() &&
        count.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max()) &&
        index.get<uint64_t>() < count.get<uint64_t>())
      return Shard{index.get<int>(), count.get<int>()};
  } catch (const nlohmann::json::exception&) {
  }
  // A malformed shard ends up here whichever way it failed, including a JSON exception swallowed
  // above.
  throw std::runtime_error("not a shard: " + header.at("shard").dump());
}

std::string ShardName(const Shard& shard) {
  // For example, index 1 and count 4 give "shard 1/4".
  return shard.Whole() ? "the whole tournament"
                       : "shard " + std::to_string(shard.index) + "/" + std::to_string(shard.count);
}

}  // namespace tournament
