#include "tournament/results.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "cli/version.h"

namespace referee::tournament {
namespace {

int SeatIndex(const std::string& letter) { return letter == "A" ? 0 : letter == "B" ? 1 : -1; }
std::string Letter(int seat) { return seat == 0 ? "A" : seat == 1 ? "B" : "none"; }

nlohmann::ordered_json Options(const Identity& identity) {
  return {{"games", identity.games},
          {"seed", identity.seed},
          {"ends", identity.ends},
          {"time", identity.time_seconds ? nlohmann::ordered_json(*identity.time_seconds)
                                         : nlohmann::ordered_json(nullptr)},
          {"noise", identity.noise},
          {"gauntlet", identity.gauntlet},
          {"sprt", identity.sprt.empty() ? nlohmann::ordered_json(nullptr)
                                         : nlohmann::ordered_json(identity.sprt)}};
}

nlohmann::ordered_json Players(const std::vector<Entrant>& entrants) {
  nlohmann::ordered_json players = nlohmann::ordered_json::array();
  for (const Entrant& e : entrants) players.push_back({{"name", e.name}, {"command", e.command}});
  return players;
}

nlohmann::ordered_json SchedulePart(const Schedule& schedule) {
  nlohmann::ordered_json pairings = nlohmann::ordered_json::array();
  for (const Pairing& p : schedule.pairings) pairings.push_back({p.first, p.second});
  return {{"pairings", pairings},
          {"pairs_per_pairing", schedule.pairs_per_pairing},
          {"games", schedule.TotalGames()}};
}

}  // namespace

nlohmann::ordered_json HeaderLine(const Identity& identity, const Schedule& schedule,
                                  const Shard& shard) {
  nlohmann::ordered_json header = {{"type", "tournament"},
                                   {"format", kResultsFormat},
                                   {"version", cli::ProgramVersion("curling-tournament")},
                                   {"players", Players(identity.entrants)},
                                   {"options", Options(identity)},
                                   {"schedule", SchedulePart(schedule)}};
  if (!shard.Whole()) header["shard"] = {{"index", shard.index}, {"count", shard.count}};
  return header;
}

nlohmann::ordered_json GameLine(const GameOutcome& g, const std::vector<Entrant>& entrants) {
  nlohmann::ordered_json line = {{"type", "game"},
                                 {"pairing", g.key.pairing},
                                 {"pair", g.key.pair},
                                 {"leg", g.key.leg},
                                 {"seed", g.seed},
                                 {"A", entrants[g.seat[0]].name},
                                 {"B", entrants[g.seat[1]].name},
                                 {"points", {{"A", g.points[0]}, {"B", g.points[1]}}},
                                 {"score", {{"A", g.totals[0]}, {"B", g.totals[1]}}},
                                 {"winner", Letter(g.winner)},
                                 {"reason", g.reason},
                                 {"time_ms", {{"A", g.time_ms[0]}, {"B", g.time_ms[1]}}}};
  if (g.failed >= 0) line["failed"] = Letter(g.failed);
  if (!g.detail.empty()) line["detail"] = g.detail;
  return line;
}

GameOutcome OutcomeFromResult(const nlohmann::json& result, const GameKey& key, uint64_t seed,
                              const std::array<int, 2>& seat) {
  GameOutcome g;
  g.key = key;
  g.seed = seed;
  g.seat = seat;
  for (int t = 0; t < 2; ++t) {
    const char* team = t == 0 ? "A" : "B";
    g.points[t] = result.at("points").at(team).get<std::vector<int>>();
    g.totals[t] = result.at("score").at(team).get<int>();
    g.time_ms[t] = result.at("time_ms").at(team).get<int64_t>();
  }
  g.winner = SeatIndex(result.at("winner").get<std::string>());
  g.reason = result.at("reason").get<std::string>();
  if (result.contains("failed")) g.failed = SeatIndex(result.at("failed").get<std::string>());
  if (result.contains("detail")) g.detail = result.at("detail").get<std::string>();
  return g;
}

ResultsFile ReadResults(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  ResultsFile file;
  size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    ++number;
    const size_t end = text.find('\n', start);
    const bool last = end == std::string::npos || end + 1 == text.size();
    const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    const auto where = [&] { return path + " line " + std::to_string(number) + ": "; };
    nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    // Step 1. A line cut short by a killed run can only be the last one.
    if (json.is_discarded() || end == std::string::npos) {
      if (!last) throw std::runtime_error(where() + "not JSON");
      file.torn_last_line = true;
      break;
    }
    // Step 2. The header first, then games and tables.
    const std::string type = json.value("type", "");
    if (number == 1) {
      if (type != "tournament") throw std::runtime_error(where() + "not a tournament header");
      if (json.value("format", 0) != kResultsFormat)
        throw std::runtime_error(where() + "results format " + json.value("format", json).dump() +
                                 " is not " + std::to_string(kResultsFormat));
      file.header = json;
    } else if (type == "game") {
      try {
        const GameKey key{json.at("pairing").get<int>(), json.at("pair").get<int>(),
                          json.at("leg").get<int>()};
        const std::vector<nlohmann::json> players = file.header.at("players");
        const auto seat_of = [&](const std::string& name) {
          for (size_t i = 0; i < players.size(); ++i)
            if (players[i].at("name") == name) return static_cast<int>(i);
          throw std::runtime_error("unknown player " + name);
        };
        nlohmann::json result = json;
        const GameOutcome g = OutcomeFromResult(
            result, key, json.at("seed").get<uint64_t>(),
            {seat_of(json.at("A").get<std::string>()), seat_of(json.at("B").get<std::string>())});
        if (!file.games.emplace(key, g).second) ++file.duplicates;
      } catch (const std::exception& e) {
        throw std::runtime_error(where() + "not a game line: " + e.what());
      }
    } else if (type != "table") {
      throw std::runtime_error(where() + "unknown line type '" + type + "'");
    }
    file.good_bytes = end + 1;
    start = end + 1;
  }
  if (file.header.is_null()) throw std::runtime_error(path + ": empty results file");
  return file;
}

std::string WhatDiffers(const nlohmann::json& header, const Identity& identity,
                        const Schedule& schedule, const std::string& ours) {
  const nlohmann::json players = Players(identity.entrants);
  if (header.value("players", nlohmann::json()) != players)
    return "the players differ: the file has " + header.value("players", nlohmann::json()).dump() +
           ", " + ours + " " + players.dump();
  const nlohmann::json options = Options(identity);
  const nlohmann::json theirs = header.value("options", nlohmann::json::object());
  for (const auto& [key, value] : options.items())
    if (theirs.value(key, nlohmann::json()) != value)
      return "--" + key + " differs: the file has " + theirs.value(key, nlohmann::json()).dump() +
             ", " + ours + " " + value.dump();
  if (header.value("schedule", nlohmann::json()) != nlohmann::json(SchedulePart(schedule)))
    return "the schedule differs";
  return "";
}

Identity IdentityFromHeader(const nlohmann::json& header) {
  try {
    Identity id;
    for (const nlohmann::json& player : header.at("players"))
      id.entrants.push_back(
          {player.at("name").get<std::string>(), player.at("command").get<std::string>()});
    const nlohmann::json& options = header.at("options");
    id.games = options.at("games").get<int>();
    id.seed = options.at("seed").get<uint64_t>();
    id.ends = options.at("ends").get<int>();
    if (!options.at("time").is_null()) id.time_seconds = options.at("time").get<double>();
    id.noise = options.at("noise").get<double>();
    id.gauntlet = options.at("gauntlet").get<bool>();
    if (!options.at("sprt").is_null()) id.sprt = options.at("sprt").get<std::string>();
    if (id.entrants.size() < 2 || id.games < 1)
      throw std::runtime_error("fewer than two players or no game");
    return id;
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(std::string("not a whole tournament header: ") + e.what());
  }
}

Shard ShardOf(const nlohmann::json& header) {
  if (!header.contains("shard")) return {};
  try {
    const Shard shard{header.at("shard").at("index").get<int>(),
                      header.at("shard").at("count").get<int>()};
    if (shard.count >= 1 && shard.index >= 0 && shard.index < shard.count) return shard;
  } catch (const nlohmann::json::exception&) {
  }
  throw std::runtime_error("not a shard: " + header.at("shard").dump());
}

std::string ShardName(const Shard& shard) {
  return shard.Whole() ? "the whole tournament"
                       : "shard " + std::to_string(shard.index) + "/" + std::to_string(shard.count);
}

}  // namespace referee::tournament
