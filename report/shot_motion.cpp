#include "report/shot_motion.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

#include "curlsim/simulator.h"

namespace report {
namespace {

bool Same(StonePosition a, StonePosition b) { return a.x == b.x && a.y == b.y; }
bool OutOfPlay(StonePosition s) { return s.x == 0.0f && s.y == 0.0f; }

// The most frames of one shot's trace: the library's bound on one shot's
// steps (a shot of play needs a few hundred frames at kFrameInterval).
constexpr int32_t kMostFrames = CURLSIM_WORK_CAP_STEPS;

// The buffers of one shot's trace, kept from shot to shot: a buffer too
// small is grown to its count, frames up to kMostFrames.
struct Trace {
  int result = 0;
  GameState after{};
  float interval = kFrameInterval;
  std::vector<MotionFrame> frames = std::vector<MotionFrame>(1024);
  std::vector<MotionEvent> events = std::vector<MotionEvent>(256);
  int32_t frame_count = 0;
  int32_t event_count = 0;

  FrameClock Clock() const {
    return {interval, frame_count, frame_count > 0 ? frames[frame_count - 1].time : 0.0f};
  }
};

// A shot that ends later than any float time: its end only, with no motion.
void EndOnly(const GameState& before, ShotVelocity played, Trace& trace) {
  trace.after = before;
  trace.result = Simulation(&trace.after, played, 0.0f, 0, -1);
  trace.frame_count = 0;
  trace.event_count = 0;
}

void TraceShot(const GameState& before, ShotVelocity played, Trace& trace) {
  constexpr float kWidest = std::numeric_limits<float>::max();
  trace.interval = kFrameInterval;
  for (;;) {
    trace.after = before;
    trace.result = SimulationMotion(&trace.after, played, 0.0f, 0, -1, trace.interval,
                                    trace.frames.data(), static_cast<int32_t>(trace.frames.size()),
                                    &trace.frame_count, trace.events.data(),
                                    static_cast<int32_t>(trace.events.size()), &trace.event_count);
    if (trace.result != -3) {
      if (trace.frame_count > 0 && !std::isfinite(trace.frames[trace.frame_count - 1].time))
        EndOnly(before, played, trace);
      return;
    }
    // Step 1. A shot too long for kMostFrames: its interval widened by the
    // factor that fits its count (a count held at INT32_MAX may need more
    // than one widening), up to the widest float.
    if (trace.frame_count > kMostFrames) {
      if (trace.interval == kWidest) {
        EndOnly(before, played, trace);
        return;
      }
      const double factor = std::ceil(trace.frame_count / (kMostFrames - 1.0));
      const double wider = trace.interval * factor;
      trace.interval = wider < kWidest ? static_cast<float>(wider) : kWidest;
      continue;
    }
    // Step 2. Grown to the counts, the trace fits on the next try. (Events
    // are bounded by the library's caps on a shot's collisions.)
    trace.frames.resize(std::max<size_t>(trace.frame_count, trace.frames.size()));
    trace.events.resize(std::max<size_t>(trace.event_count, trace.events.size()));
  }
}

// The tracks of the stones that moved in the frames.
std::vector<StoneTrack> Tracks(const Trace& trace) {
  std::vector<StoneTrack> tracks;
  const MotionFrame* frames = trace.frames.data();
  for (int i = 0; i < 16; ++i) {
    // Step 1. The first and last frames that differ from the one before.
    int first = -1, last = -1;
    for (int k = 1; k < trace.frame_count; ++k) {
      if (Same(frames[k].stones[i], frames[k - 1].stones[i])) continue;
      if (first < 0) first = static_cast<int>(k) - 1;
      last = static_cast<int>(k);
    }
    if (first < 0 || OutOfPlay(frames[first].stones[i])) continue;
    // Step 2. Its positions while in play, and where it left play.
    StoneTrack track;
    track.stone = i;
    track.first_frame = first;
    for (int k = first; k <= last && !OutOfPlay(frames[k].stones[i]); ++k)
      track.points.push_back(frames[k].stones[i]);
    for (int e_index = 0; e_index < trace.event_count; ++e_index) {
      const MotionEvent& e = trace.events[e_index];
      if (e.kind == MOTION_REMOVAL && e.stone == i) {
        track.removed = true;
        track.removed_at = {e.x, e.y};
      }
    }
    tracks.push_back(std::move(track));
  }
  return tracks;
}

GameState PositionBefore(const record::RecordedShot& shot) {
  GameState before{};
  before.current_end = shot.end;
  before.shot_num = shot.shot;
  std::copy(shot.before.begin(), shot.before.end(), before.stones);
  return before;
}

}  // namespace

double FrameClock::Time(int frame) const {
  assert(frame >= 0 && frame < count);
  return frame == count - 1 ? static_cast<double>(duration) : frame * static_cast<double>(interval);
}

std::vector<double> FrameClock::Times(int first, size_t points) const {
  std::vector<double> times(points);
  for (size_t k = 0; k < points; ++k) times[k] = Time(first + static_cast<int>(k));
  return times;
}

std::vector<ShotMotion> ReplayShots(const std::vector<record::RecordedShot>& shots) {
  std::vector<ShotMotion> motions;
  motions.reserve(shots.size());
  Trace trace;
  for (const record::RecordedShot& shot : shots) {
    // Step 1. The position before the shot, as the record has it.
    const GameState before = PositionBefore(shot);
    // Step 2. The shot played and traced.
    TraceShot(before, shot.played, trace);
    ShotMotion motion;
    motion.library_result = trace.result;
    motion.clock = trace.Clock();
    motion.tracks = Tracks(trace);
    motion.events.assign(trace.events.begin(), trace.events.begin() + trace.event_count);
    // Step 3. Where the record says the stones went.
    GameState expected = trace.result == -1 ? before : trace.after;
    if (shot.void_shot) {
      expected = before;
      expected.stones[shot.shot] = {0.0f, 0.0f};
    }
    for (int i = 0; i < 16; ++i) {
      if (!Same(expected.stones[i], shot.stones[i]))
        motion.differences.push_back({i, expected.stones[i], shot.stones[i]});
    }
    motions.push_back(std::move(motion));
  }
  return motions;
}

std::optional<ThrownPath> ErrorFreePath(const record::RecordedShot& shot, ShotVelocity velocity) {
  // Step 1. The shot traced from the position before it.
  Trace trace;
  TraceShot(PositionBefore(shot), velocity, trace);
  if (trace.result < 0) return std::nullopt;
  // Step 2. The thrown stone's track, if it moved.
  for (StoneTrack& track : Tracks(trace)) {
    if (track.stone != shot.shot) continue;
    assert(!track.points.empty());
    ThrownPath path;
    path.first_frame = track.first_frame;
    path.clock = trace.Clock();
    path.removed = track.removed;
    path.end = track.removed ? track.removed_at : track.points.back();
    path.points = std::move(track.points);
    return path;
  }
  return std::nullopt;
}

std::vector<std::optional<ThrownPath>> IntendedPaths(const record::MatchRecord& record) {
  std::vector<std::optional<ThrownPath>> paths;
  paths.reserve(record.shots.size());
  for (const record::RecordedShot& shot : record.shots)
    paths.push_back(ErrorFreePath(shot, shot.sent));
  return paths;
}

}  // namespace report
