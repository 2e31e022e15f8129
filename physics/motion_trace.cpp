#include "physics/motion_trace.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <limits>

#include "physics/out_of_play.h"
#include "physics/play_shot.h"
#include "physics/step_bounds.h"

namespace physics {
namespace {

constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();

// Halvings of the time span in which a stone that nothing touches crosses a
// line: 80 take any span of a shot below a picosecond.
constexpr int kCrossingHalvings = 80;

StonePosition stored(double x, double y) {
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  if (!std::isfinite(fx) || !std::isfinite(fy)) return {0.0f, 0.0f};
  return {fx, fy};
}

// The first moment after `from` at which a stone that nothing touches, on a
// path that takes it over a line, leaves play. Its path runs straight (see
// fate_when_untouched), so a line's gap falls steadily along it: the moment
// is found by halving the span up to its rest.
double crossing_time(const Motion& motion, double from) {
  double clear = from;
  double over = motion.stop_time;
  assert(leaves_play(evaluate(motion, over)));
  for (int i = 0; i < kCrossingHalvings && over - clear > 0.0; ++i) {
    const double middle = clear + (over - clear) / 2.0;
    if (middle <= clear || middle >= over) break;
    (leaves_play(evaluate(motion, middle)) ? over : clear) = middle;
  }
  return over;
}

// Number of frames k >= 0 whose time k * interval lies before `end`.
int64_t frames_before(double end, double interval) {
  if (!(end > 0.0)) return 0;
  const double estimate = std::ceil(end / interval);
  if (!(estimate < static_cast<double>(kMaxCount))) return kMaxCount;
  int64_t k = static_cast<int64_t>(estimate);
  while (k > 0 && static_cast<double>(k - 1) * interval >= end) --k;
  while (static_cast<double>(k) * interval < end) ++k;
  return k;
}

// A stone as the trace knows it: at rest, or moving along its motion (which
// rests by itself at its stop time), perhaps with a removal to come.
struct TracedStone {
  bool in_play = false;
  bool moving = false;
  Motion motion{};
  double x = 0.0, y = 0.0;  // where it rests, while not moving
  double removal_time = kInfinity;
  bool removed_when_resting = false;

  double next_event_time() const {
    if (!in_play) return kInfinity;
    return std::min(removal_time, moving ? motion.stop_time : kInfinity);
  }
  StonePosition position_at(double t) const {
    if (!in_play) return {0.0f, 0.0f};
    if (!moving) return stored(x, y);
    const Kinematics k = evaluate(motion, t);
    return stored(k.x, k.y);
  }
};

// Follows the shot loop and writes frames and events in order of time. The
// loop reports its moments in order; what happens between them (stones
// coming to rest, leaving play untouched, the frames) is written as the
// trace passes their time.
class MotionTrace final : public ShotObserver {
 public:
  explicit MotionTrace(const MotionBuffers& buffers) : buffers_(buffers) {}

  void started(const Scene& scene) override {
    for (int i = 0; i < kStoneCount; ++i) {
      TracedStone& s = stones_[i];
      s.in_play = scene.is_in_play(i);
      if (!s.in_play) continue;
      take_motion(s, scene.stones[i], 0.0);
    }
  }

  void collided(double t, int i, int j, const Scene& scene) override {
    pass_to(t);
    const Kinematics& a = scene.stones[i].now;
    const Kinematics& b = scene.stones[j].now;
    write_event(t, MOTION_COLLISION, std::min(i, j), std::max(i, j), (a.x + b.x) / 2.0,
                (a.y + b.y) / 2.0);
    take_motion(stones_[i], scene.stones[i], t);
    take_motion(stones_[j], scene.stones[j], t);
  }

  void left_play(double t, int i) override {
    pass_to(t);
    remove(i, t);
  }

  void leaves_play_untouched(double t, int i) override {
    pass_to(t);
    TracedStone& s = stones_[i];
    assert(s.in_play && s.moving);
    s.removal_time = crossing_time(s.motion, t);
  }

  void removed_at_rest(int i) override {
    TracedStone& s = stones_[i];
    assert(s.in_play);
    if (s.moving) {
      s.removed_when_resting = true;
    } else {
      remove(i, now_);
    }
  }

  // After the loop: the events up to the shot's end, the frames before it,
  // and the last frame, which is the state as written.
  TracedShot finish(const ShotOutcome& outcome, const GameState& written) {
    // Step 1. The end: when the loop stopped the stones, or else the last
    // moment at which a stone comes to rest or leaves play.
    double end = std::max(outcome.time, now_);
    if (outcome.end == ShotEnd::kAtRest) {
      for (const TracedStone& s : stones_) {
        const double t = s.next_event_time();
        if (t != kInfinity) end = std::max(end, t);
      }
    }
    // Step 2. Everything up to it.
    pass_to(end);
    // Step 3. The last frame.
    const int64_t regular = frames_before(end, buffers_.interval);
    assert(regular >= frames_written_);
    if (regular < buffers_.frame_capacity) {
      MotionFrame& frame = buffers_.frames[regular];
      frame.time = static_cast<float>(end);
      std::copy(std::begin(written.stones), std::end(written.stones), frame.stones);
    }
    TracedShot traced;
    traced.outcome = outcome;
    traced.frame_count = static_cast<int32_t>(std::min<int64_t>(regular + 1, kMaxCount));
    traced.event_count = static_cast<int32_t>(std::min<int64_t>(events_, kMaxCount));
    traced.fits = regular + 1 <= buffers_.frame_capacity && events_ <= buffers_.event_capacity;
    return traced;
  }

 private:
  // The stone's state from the scene after its motion changed at time t.
  void take_motion(TracedStone& s, const Stone& stone, double t) {
    if (stone.now.moving) {
      s.moving = true;
      s.motion = stone.motion;
      return;
    }
    const int i = static_cast<int>(&s - stones_);
    if (s.moving) write_event(t, MOTION_REST, i, -1, stone.now.x, stone.now.y);
    s.moving = false;
    s.x = stone.now.x;
    s.y = stone.now.y;
  }

  void remove(int i, double t) {
    TracedStone& s = stones_[i];
    assert(s.in_play);
    double x = s.x, y = s.y;
    if (s.moving) {
      const Kinematics k = evaluate(s.motion, t);
      x = k.x;
      y = k.y;
    }
    write_event(t, MOTION_REMOVAL, i, -1, x, y);
    s.in_play = false;
    s.moving = false;
  }

  // Writes, in order of time, the events due up to t (inclusive) and the
  // frames before t.
  void pass_to(double t) {
    assert(!(t < now_));
    for (;;) {
      // Step 1. The earliest event due.
      int due = -1;
      double event_time = kInfinity;
      for (int i = 0; i < kStoneCount; ++i) {
        const double e = stones_[i].next_event_time();
        if (e < event_time) {
          event_time = e;
          due = i;
        }
      }
      const double frame_time = frames_written_ < buffers_.frame_capacity
                                    ? static_cast<double>(frames_written_) * buffers_.interval
                                    : kInfinity;
      // Step 2. An event before a frame at the same moment.
      if (event_time <= t && event_time <= frame_time) {
        now_ = std::max(now_, event_time);
        happen(due, event_time);
      } else if (frame_time < t) {
        now_ = std::max(now_, frame_time);
        write_frame(frame_time);
      } else {
        break;
      }
    }
    now_ = std::max(now_, t);
  }

  // The event due for stone i at time t: its removal, or its rest (and the
  // removal that follows it for a thrown stone short of the hog line).
  void happen(int i, double t) {
    TracedStone& s = stones_[i];
    if (s.removal_time <= t) {
      remove(i, t);
      return;
    }
    assert(s.moving && s.motion.stop_time == t);
    s.moving = false;
    s.x = s.motion.rest_x;
    s.y = s.motion.rest_y;
    write_event(t, MOTION_REST, i, -1, s.x, s.y);
    if (s.removed_when_resting) remove(i, t);
  }

  void write_frame(double t) {
    MotionFrame& frame = buffers_.frames[frames_written_++];
    frame.time = static_cast<float>(t);
    for (int i = 0; i < kStoneCount; ++i) frame.stones[i] = stones_[i].position_at(t);
  }

  void write_event(double t, int32_t kind, int stone, int other, double x, double y) {
    if (events_ < buffers_.event_capacity) {
      const StonePosition at = stored(x, y);
      buffers_.events[events_] = MotionEvent{static_cast<float>(t), kind, stone, other, at.x, at.y};
    }
    ++events_;
  }

  MotionBuffers buffers_;
  TracedStone stones_[kStoneCount];
  double now_ = 0.0;  // everything before it is written
  int64_t frames_written_ = 0;
  int64_t events_ = 0;
};

}  // namespace

TracedShot trace_shot(GameState& state, ShotVelocity played, int32_t time_limit_ms,
                      const MotionBuffers& buffers) {
  assert(buffers.interval > 0.0 && std::isfinite(buffers.interval));
  assert(buffers.frame_capacity >= 0 && buffers.event_capacity >= 0);
  assert((buffers.frames != nullptr || buffers.frame_capacity == 0) &&
         (buffers.events != nullptr || buffers.event_capacity == 0));
  MotionTrace trace(buffers);
  const ShotOutcome outcome = play_shot(state, played, time_limit_ms, trace);
  return trace.finish(outcome, state);
}

}  // namespace physics
