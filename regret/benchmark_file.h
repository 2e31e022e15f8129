// The benchmark's files, one JSON object a line: positions before the
// hammer's last stone, taken from match records, and the same positions
// with the best shot found and its value.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "curlsim/simulator.h"
#include "record/match_record.h"
#include "regret/last_stone.h"

namespace regret {

struct LastStonePosition {
  std::string id;                 // the record and the end it comes from
  std::string hammer;             // the command of the player that held the hammer
  GameState state{};              // shot_num kLastStone, turn_flag 1
  std::vector<int> earlier_ends;  // each earlier end's points from the hammer's view
};

struct Answer {
  LastStonePosition position;
  ShotTarget target{};        // the best shot found, as a rest point
  ShotVelocity best{};        // and as the velocity sent
  SampleSet set;              // the samples it is valued on, independent of its search
  Estimate value;             // its mean points on `set`
  double search_value = 0.0;  // its mean on the samples that chose it
};

// The positions before stone kLastStone of every end of a match record
// (curling-match --record), in the record's order.
std::vector<LastStonePosition> PositionsFromRecord(const record::MatchRecord& record,
                                                   const std::string& name);

std::string PositionLine(const LastStonePosition& position);
std::string AnswerLine(const Answer& answer);

// Throw std::runtime_error naming what is wrong with the line.
LastStonePosition ParsePosition(const std::string& line);
Answer ParseAnswer(const std::string& line);

// Every non-empty line of `path`, parsed; the error names the file and line.
template <typename Row>
std::vector<Row> ReadRows(const std::string& path, Row (*parse)(const std::string&));

}  // namespace regret
