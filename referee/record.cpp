/*
 * Writes match-record lines: each JSON object is dumped on one line and flushed at once, and shot
 * velocities and stone positions are turned into the JSON those lines hold.
 */
#include "referee/record.h"

namespace referee {

bool RecordWriter::Open(const std::string& path) {
  out_.open(path, std::ios::out | std::ios::trunc);
  return static_cast<bool>(out_);
}

void RecordWriter::Write(const nlohmann::ordered_json& line) {
  if (!out_.is_open()) return;
  out_ << line.dump() << '\n';
  out_.flush();
}

nlohmann::ordered_json VelocityJson(const ShotVelocity& v) {
  return {{"vx", v.vx}, {"vy", v.vy}, {"curl", v.curl}};
}

nlohmann::ordered_json StonesJson(const GameState& state) {
  nlohmann::ordered_json stones = nlohmann::ordered_json::array();
  // Each stone becomes a two-element array [x, y], in the state's stone order.
  for (const StonePosition& s : state.stones) stones.push_back({s.x, s.y});
  return stones;
}

}  // namespace referee
