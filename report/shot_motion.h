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

// When the frames of a shot are: frame k at k * interval, the last of the
// `count` at `duration`, the shot's end. The interval is kFrameInterval but
// for a shot that would need more frames than the library's bound on one
// shot's steps (only a velocity far beyond play's): that shot is traced at
// the interval that fits, so that none costs much more than the longest
// shot of play.
struct FrameClock {
  float interval = kFrameInterval;
  int count = 0;
  float duration = 0.0f;

  // The time (s) of a frame, as the page times it too.
  double Time(int frame) const;
  // The times of `points` frames from `first` on.
  std::vector<double> Times(int first, size_t points) const;
};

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
  FrameClock clock;
  std::vector<StoneTrack> tracks;
  std::vector<MotionEvent> events;
  std::vector<StoneDifference> differences;
};

// One motion per recorded shot, in order. Each shot starts from the
// position that the record gives before it (the previous shot's stones, or
// an empty end), so one disagreement does not spread to later shots. A void
// shot is compared with the position before it without the thrown stone.
std::vector<ShotMotion> ReplayShots(const std::vector<record::RecordedShot>& shots);

// Where the stone of a shot goes when thrown with `velocity` and no
// execution error from the position before the shot.
struct ThrownPath {
  std::vector<StonePosition> points;  // one a frame, while in play
  int first_frame = 0;                // the frame of points[0]
  FrameClock clock;
  bool removed = false;
  StonePosition end{};  // where it comes to rest, or where it leaves play
};

// Nothing when the library refuses the velocity (a file's, not a game's).
std::optional<ThrownPath> ErrorFreePath(const record::RecordedShot& shot, ShotVelocity velocity);

// Each shot's path as sent, before the execution error: the record's "sent"
// velocity thrown with no error.
std::vector<std::optional<ThrownPath>> IntendedPaths(const record::MatchRecord& record);

}  // namespace report
