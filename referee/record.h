// The match record: JSON Lines, one object a line, flushed as it is written,
// so that a killed match loses at most the shot in flight.
#pragma once

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "sim/simulator.h"

namespace referee {

class RecordWriter {
 public:
  // No file: every write is dropped.
  RecordWriter() = default;
  // Opens (truncates) the file; false if it cannot be written.
  bool Open(const std::string& path);
  void Write(const nlohmann::ordered_json& line);

 private:
  std::ofstream out_;
};

nlohmann::ordered_json VelocityJson(const ShotVelocity& v);
// The sixteen positions, [x, y] each, as the float32 values of the record.
nlohmann::ordered_json StonesJson(const GameState& state);

}  // namespace referee
