#include "analysis/shot_situations.h"

#include <algorithm>
#include <cassert>
#include <map>

#include "record/record_digest.h"
#include "rules/mixed_doubles.h"

namespace analysis {

namespace {

using Json = nlohmann::ordered_json;

const Json& Field(const Json& line, const char* key) {
  if (!line.contains(key)) throw report::NotARecord(std::string("a line has no \"") + key + "\"");
  return line[key];
}

}  // namespace

RecordedGame ShotsOf(const report::MatchRecord& record) {
  RecordedGame game;
  game.rules = record.rules;
  game.record_digest = report::RecordDigest(record);
  // Step 1. The game: its players, the referee's error and its last end.
  const Json& match = record.lines.at(0);
  // Names since format 3; before, the command lines.
  const Json& players = match.contains("names") ? match["names"] : Field(match, "players");
  game.players = {players.value("A", ""), players.value("B", "")};
  const Json& options = Field(match, "options");
  game.noise = Field(options, "noise").get<double>();
  const int last_end = Field(options, "ends").get<int>() - 1;
  // Step 2. Each shot, with the score before its end and the power plays
  // its end's placement left, as the lines before it tell them.
  std::map<std::string, int> totals{{"A", 0}, {"B", 0}},
      power_plays{{"A", referee::mixed_doubles::kPowerPlaysPerGame},
                  {"B", referee::mixed_doubles::kPowerPlaysPerGame}};
  // A game from a situation starts from its score and power plays.
  if (match.contains("start")) {
    const Json& start = match["start"];
    for (const char* team : {"A", "B"}) {
      totals[team] = Field(start, "score")[team].get<int>();
      if (start.contains("power_plays")) power_plays[team] = start["power_plays"][team].get<int>();
    }
  }
  size_t next_shot = 0;
  for (size_t i = 0; i < record.lines.size() && next_shot < record.shots.size(); ++i) {
    const Json& line = record.lines[i];
    const std::string type = line.value("type", "");
    if (type == "end") {
      for (const char* team : {"A", "B"}) totals[team] = Field(line, "totals")[team].get<int>();
    } else if (type == "placement") {
      for (const char* team : {"A", "B"})
        power_plays[team] = Field(line, "power_plays")[team].get<int>();
    }
    if (type != "shot") continue;
    const report::RecordedShot& recorded = record.shots[next_shot++];
    assert(recorded.line == static_cast<int>(i) + 1);
    ShotToAnalyse shot;
    shot.end = recorded.end;
    shot.shot = recorded.shot;
    shot.team = Field(line, "team").get<std::string>();
    const std::string other = shot.team == "A" ? "B" : "A";
    const Json& sent = Field(line, "sent");
    shot.sent = {sent.at("vx").get<float>(), sent.at("vy").get<float>(),
                 static_cast<uint8_t>(sent.at("curl").get<int>())};
    // An extra end is the game's last as far as the thrower knows.
    shot.before.shot_num = recorded.shot;
    shot.before.current_end = recorded.end;
    shot.before.last_end = std::max(last_end, recorded.end);
    // The odd stones are the hammer's.
    shot.before.turn_flag = static_cast<uint8_t>(recorded.shot % 2);
    std::copy(recorded.before.begin(), recorded.before.end(), shot.before.stones);
    shot.after = shot.before;
    shot.after.shot_num = recorded.shot + 1;
    std::copy(recorded.stones.begin(), recorded.stones.end(), shot.after.stones);
    shot.lead = totals[shot.team] - totals[other];
    shot.power_plays = {power_plays[shot.team], power_plays[other]};
    game.shots.push_back(shot);
  }
  return game;
}

}  // namespace analysis
