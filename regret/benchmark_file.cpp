/*
 * Converts between match records, benchmark positions and answers, and their JSON Lines text.
 * PositionsFromRecord takes the position before each end's last stone out of a record.
 * PositionJson and PositionFrom are the common core of both line kinds: an answer line is a
 * position line plus the best shot and its values. ReadRows reads a whole file through either
 * parser and turns any failure into an error naming the file and line.
 */
#include "regret/benchmark_file.h"

#include <algorithm>
#include <fstream>
#include <istream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace regret {

namespace {

using nlohmann::json;

// A command with its program named without its folder: the same player
// wherever it was built.
std::string WithoutFolder(const std::string& command) {
  // Only the program word, up to the first space, is searched for its last slash; with no space
  // the whole command is. Example: "/opt/p/bot --fast" has its space at 10 and slash at 6, giving
  // "bot --fast"; slashes in later arguments do not count.
  const size_t end = command.find(' ');
  const size_t slash = command.rfind('/', end);
  return slash == std::string::npos ? command : command.substr(slash + 1);
}

json Stones(const GameState& state) {
  json stones = json::array();
  for (const StonePosition& s : state.stones) stones.push_back({s.x, s.y});
  return stones;
}

json PositionJson(const LastStonePosition& p) {
  return json{{"id", p.id},
              {"hammer", p.hammer},
              {"end", p.state.current_end},
              {"last_end", p.state.last_end},
              {"earlier_ends", p.earlier_ends},
              {"stones", Stones(p.state)}};
}

// shot_num and turn_flag are not stored in the line; they are set to the fixed values of a
// hammer's-last-stone position. Any missing key makes at() throw, which ReadRows reports with the
// line number.
LastStonePosition PositionFrom(const json& j) {
  LastStonePosition p;
  p.id = j.at("id").get<std::string>();
  p.hammer = j.at("hammer").get<std::string>();
  p.state.shot_num = kLastStone;
  p.state.current_end = j.at("end").get<int32_t>();
  p.state.last_end = j.at("last_end").get<int32_t>();
  p.state.turn_flag = 1;
  p.earlier_ends = j.at("earlier_ends").get<std::vector<int>>();
  const json& stones = j.at("stones");
  if (!stones.is_array() || stones.size() != 16) throw std::runtime_error("stones: not 16 stones");
  for (size_t i = 0; i < 16; ++i)
    p.state.stones[i] = StonePosition{stones[i].at(0).get<float>(), stones[i].at(1).get<float>()};
  // current_end must lie in 0..last_end: end 10 with last_end 9 is rejected, while an extra end
  // written by PositionsFromRecord has last_end equal to it and passes.
  if (p.state.current_end < 0 || p.state.last_end < p.state.current_end)
    throw std::runtime_error("end: outside the game");
  return p;
}

}  // namespace

std::vector<LastStonePosition> PositionsFromRecord(const record::MatchRecord& record,
                                                   const std::string& name) {
  std::vector<LastStonePosition> out;
  // ends counts from one and end numbers from zero: a 10-end game has last_end 9.
  const int last_end = record.options.ends - 1;
  for (const record::RecordedShot& shot : record.shots) {
    // The position after stone 14 is the one the hammer throws on.
    if (shot.shot != kLastStone - 1) continue;
    // The team that threw stone kLastStone - 1 is not the hammer; of teams 0 and 1, the hammer is
    // the other.
    const int hammer = 1 - static_cast<int>(shot.team);
    LastStonePosition p;
    p.id = name + " end " + std::to_string(shot.end);
    p.hammer = WithoutFolder(record.commands[hammer]);
    p.state.shot_num = kLastStone;
    p.state.current_end = shot.end;
    // An extra end is its own last end.
    p.state.last_end = std::max(last_end, shot.end);
    p.state.turn_flag = 1;
    std::copy(shot.stones.begin(), shot.stones.end(), p.state.stones);
    // Only ends recorded on lines before this shot count, so earlier_ends holds ends already
    // finished, as hammer minus opponent: points {1, 0} with hammer 0 gives +1.
    for (const record::RecordedEnd& end : record.ends)
      if (end.line < shot.line)
        p.earlier_ends.push_back(end.points[hammer] - end.points[1 - hammer]);
    out.push_back(p);
  }
  return out;
}

std::string PositionLine(const LastStonePosition& position) {
  return PositionJson(position).dump();
}

std::string AnswerLine(const Answer& a) {
  json j = PositionJson(a.position);
  j["best"] = {{"x", a.target.x},
               {"y", a.target.y},
               {"curl", a.target.curl},
               {"vx", a.best.vx},
               {"vy", a.best.vy}};
  j["value"] = a.value.mean;
  j["standard_error"] = a.value.standard_error;
  j["samples"] = a.value.samples;
  j["seed"] = a.set.seed;
  j["noise"] = a.set.noise;
  j["search_value"] = a.search_value;
  return j.dump();
}

LastStonePosition ParsePosition(const std::string& line) { return PositionFrom(json::parse(line)); }

Answer ParseAnswer(const std::string& line) {
  const json j = json::parse(line);
  Answer a;
  a.position = PositionFrom(j);
  const json& best = j.at("best");
  a.target = ShotTarget{best.at("x").get<float>(), best.at("y").get<float>(),
                        best.at("curl").get<uint8_t>()};
  // The velocity's curl is taken from the target; the line stores curl once.
  a.best = ShotVelocity{best.at("vx").get<float>(), best.at("vy").get<float>(), a.target.curl};
  a.value.mean = j.at("value").get<double>();
  a.value.standard_error = j.at("standard_error").get<double>();
  a.value.samples = j.at("samples").get<int>();
  a.set.seed = j.at("seed").get<uint64_t>();
  a.set.noise = j.at("noise").get<double>();
  a.search_value = j.at("search_value").get<double>();
  // Checked after parsing: zero or negative samples, or a curl other than 0 or 1, means the line
  // does not hold a shot.
  if (a.value.samples <= 0 || a.target.curl > 1) throw std::runtime_error("best: not a shot");
  return a;
}

template <typename Row>
std::vector<Row> ReadRows(const std::string& path, Row (*parse)(const std::string&)) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot be read");
  std::vector<Row> rows;
  std::string line;
  // number counts every line, blank ones too, so an error names the file's real line.
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    try {
      rows.push_back(parse(line));
    } catch (const std::exception& e) {
      throw std::runtime_error(path + ":" + std::to_string(number) + ": " + e.what());
    }
  }
  return rows;
}

// The template is instantiated here for its two row types, so the header can declare ReadRows
// without its body.
template std::vector<LastStonePosition> ReadRows(const std::string&,
                                                 LastStonePosition (*)(const std::string&));
template std::vector<Answer> ReadRows(const std::string&, Answer (*)(const std::string&));

}  // namespace regret
