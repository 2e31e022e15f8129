// The motion of every shot of a record, replayed through the library: each
// shot is played again with its recorded velocity from the recorded position
// before it, traced by SimulationMotion, and compared with the record. And
// the path of a stone thrown with no execution error from the same position:
// where a shot was meant to go.
#pragma once

#include <optional>
#include <vector>

#include "curlsim/simulator.h"
#include "record/match_record.h"

namespace report {

// Seconds of simulated time between the frames of a shot's motion.
inline constexpr float kFrameInterval = 0.1f;

// The frames of one stone that moved, from the frame before it started
// moving until it stopped changing, while it was in play.
struct StoneTrack {
  int stone = 0;
  int first_frame = 0;
  std::vector<StonePosition> points;
  bool removed = false;
  StonePosition removed_at{};  // where it left play
};

// A replayed stone that does not end where the record has it.
struct StoneDifference {
  int stone = 0;
  StonePosition replayed{};
  StonePosition recorded{};
};

struct ShotMotion {
  int library_result = 0;  // SimulationMotion's return value
  int frame_count = 0;     // frame k at k * kFrameInterval, the last at `duration`
  float duration = 0.0f;
  std::vector<StoneTrack> tracks;
  std::vector<MotionEvent> events;
  std::vector<StoneDifference> differences;
};

// One motion per recorded shot, in order. Each shot starts from the
// position that the record gives before it (the previous shot's stones, or
// an empty end), so one disagreement does not spread to later shots. A void
// shot is compared with the position before it without the thrown stone.
std::vector<ShotMotion> ReplayShots(const std::vector<RecordedShot>& shots);

// Where the stone of a shot goes when thrown with `velocity` and no
// execution error from the position before the shot.
struct ThrownPath {
  std::vector<StonePosition> points;  // one a frame, while in play
  bool removed = false;
  StonePosition end{};  // where it comes to rest, or where it leaves play
};

// Nothing when the library refuses the velocity (a file's, not a game's).
std::optional<ThrownPath> ErrorFreePath(const RecordedShot& shot, ShotVelocity velocity);

// Each shot's path as sent, before the execution error: the record's "sent"
// velocity thrown with no error.
std::vector<std::optional<ThrownPath>> IntendedPaths(const MatchRecord& record);

}  // namespace report
