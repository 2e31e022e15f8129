// SimulationMotion: the same shot as Simulation, and a trace of it that
// agrees with the shot (frames, events, the final position) and never
// overruns the caller's buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "curlsim/simulator.h"
#include "tests/support/golden_shots.h"
#include "tests/support/scenes.h"

namespace {

constexpr float kInterval = 0.05f;

struct Trace {
  int result = 0;
  GameState state{};
  std::vector<MotionFrame> frames;
  std::vector<MotionEvent> events;
};

// The shot traced into buffers of the given sizes (grown to fit when negative).
Trace trace(const GameState& before, ShotVelocity shot, int32_t time_limit_ms = -1,
            float error = 0.0f, uint32_t seed = 0, float interval = kInterval) {
  Trace t;
  int32_t frame_count = 0, event_count = 0;
  t.frames.resize(64);
  t.events.resize(8);
  for (;;) {
    t.state = before;
    t.result =
        SimulationMotion(&t.state, shot, error, seed, time_limit_ms, interval, t.frames.data(),
                         static_cast<int32_t>(t.frames.size()), &frame_count, t.events.data(),
                         static_cast<int32_t>(t.events.size()), &event_count);
    if (t.result != -3) break;
    t.frames.resize(std::max<size_t>(frame_count, t.frames.size()));
    t.events.resize(std::max<size_t>(event_count, t.events.size()));
  }
  t.frames.resize(frame_count);
  t.events.resize(event_count);
  return t;
}

ShotVelocity velocity_of(const ShotTarget& target) {
  ShotVelocity v{};
  CreateShot(target, &v);
  return v;
}

bool out_of_play(StonePosition s) { return s.x == 0.0f && s.y == 0.0f; }

TEST(MotionTrace, GoldenShotsWriteTheBytesOfSimulationAndATraceThatAgreesWithThem) {
  for (const golden::Shot& shot : golden::shots()) {
    const ShotVelocity v = velocity_of(shot.target);
    GameState expected = shot.state;
    const int expected_result = Simulation(&expected, v, 0.0f, 0, shot.time_limit_ms);
    const Trace t = trace(shot.state, v, shot.time_limit_ms);

    // The shot itself: same result, same bytes.
    ASSERT_EQ(t.result, expected_result);
    ASSERT_EQ(std::memcmp(&t.state, &expected, sizeof expected), 0);

    // Frames: every interval from the release, the last one the state written.
    ASSERT_GE(t.frames.size(), 1u);
    for (size_t k = 0; k + 1 < t.frames.size(); ++k)
      ASSERT_EQ(t.frames[k].time,
                static_cast<float>(static_cast<double>(k) * static_cast<double>(kInterval)));
    const MotionFrame& last = t.frames.back();
    ASSERT_EQ(std::memcmp(last.stones, expected.stones, sizeof last.stones), 0);
    // A shot ends at its time limit unless every stone rested sooner.
    if (shot.time_limit_ms >= 0) {
      EXPECT_LE(last.time, static_cast<float>(shot.time_limit_ms / 1000.0));
    }

    // Frames before the last: no stone jumps further than a stone can travel
    // (well under 8 m/s in any shot), except out of play.
    for (size_t k = 1; k < t.frames.size(); ++k) {
      const float dt = t.frames[k].time - t.frames[k - 1].time;
      for (int i = 0; i < 16; ++i) {
        const StonePosition a = t.frames[k - 1].stones[i], b = t.frames[k].stones[i];
        if (out_of_play(a) || out_of_play(b)) continue;
        ASSERT_LE(std::hypot(b.x - a.x, b.y - a.y), 8.0f * dt + 1e-5f)
            << "stone " << i << " frame " << k;
      }
    }

    // Events: in order of time, within the shot; one per collision; a stone
    // that ends at rest rested where the state has it; a stone in play
    // before and out of play after was removed.
    int collisions = 0;
    std::vector<int> removals(16, 0);
    std::vector<const MotionEvent*> last_rest(16, nullptr);
    for (size_t e = 0; e < t.events.size(); ++e) {
      const MotionEvent& ev = t.events[e];
      if (e > 0) {
        ASSERT_LE(t.events[e - 1].time, ev.time);
      }
      ASSERT_LE(ev.time, last.time);
      ASSERT_TRUE(ev.stone >= 0 && ev.stone < 16);
      if (ev.kind == MOTION_COLLISION) {
        ++collisions;
        ASSERT_TRUE(ev.other >= 0 && ev.other < 16 && ev.other != ev.stone);
      } else {
        ASSERT_TRUE(ev.kind == MOTION_REMOVAL || ev.kind == MOTION_REST);
        ASSERT_EQ(ev.other, -1);
        if (ev.kind == MOTION_REMOVAL) ++removals[ev.stone];
        if (ev.kind == MOTION_REST) last_rest[ev.stone] = &ev;
      }
    }
    if (expected_result >= 0) {
      ASSERT_EQ(collisions, expected_result);
    }
    const int thrown = shot.state.shot_num;
    for (int i = 0; i <= thrown; ++i) {
      // Frame 0 is the start: stones given out of play are out of it already.
      const bool was_in_play = !out_of_play(t.frames[0].stones[i]);
      const bool is_in_play = !out_of_play(expected.stones[i]);
      ASSERT_LE(removals[i], 1);
      if (was_in_play && !is_in_play && shot.time_limit_ms < 0) {
        ASSERT_EQ(removals[i], 1) << "stone " << i;
      }
      if (is_in_play) {
        ASSERT_EQ(removals[i], 0) << "stone " << i;
      }
      if (is_in_play && last_rest[i] != nullptr) {
        ASSERT_EQ(last_rest[i]->x, expected.stones[i].x);
        ASSERT_EQ(last_rest[i]->y, expected.stones[i].y);
      }
    }
  }
}

TEST(MotionTrace, FramesAreWhereSimulationStoppedByATimeLimitLeavesTheStones) {
  // The frames come from the motion law between the loop's moments, the
  // time-limited shot from the loop's own steps: they agree to well under a
  // millimetre, collisions included.
  for (const scenes::Scene& scene : {scenes::hit_into_cluster(), scenes::takeout_among_eight(),
                                     scenes::draw_into_empty_house()}) {
    const Trace t = trace(scene.state, scene.shot);
    ASSERT_GT(t.frames.size(), 100u);
    for (size_t k = 0; k + 1 < t.frames.size(); k += 7) {
      const int32_t ms = static_cast<int32_t>(k * 50);
      GameState stopped = scene.state;
      Simulation(&stopped, scene.shot, 0.0f, 0, ms);
      for (int i = 0; i < 16; ++i) {
        const StonePosition a = t.frames[k].stones[i], b = stopped.stones[i];
        ASSERT_EQ(out_of_play(a), out_of_play(b)) << scene.name << " stone " << i << " at " << ms;
        EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), 1e-4f)
            << scene.name << " stone " << i << " at " << ms << " ms";
      }
    }
  }
}

TEST(MotionTrace, TimeLimitEndsTheTraceWithTheStonesStillMoving) {
  const scenes::Scene scene = scenes::draw_into_empty_house();
  const Trace t = trace(scene.state, scene.shot, 3000);
  ASSERT_EQ(t.frames.size(), 61u);  // 0 to 2.95 s, then the end
  EXPECT_EQ(t.frames.back().time, 3.0f);
  EXPECT_EQ(std::memcmp(t.frames.back().stones, t.state.stones, sizeof t.state.stones), 0);
  EXPECT_TRUE(t.events.empty()) << "a stone stopped by the limit does not rest";
}

TEST(MotionTrace, ShotWithErrorIsTheShotThatSimulationPlays) {
  const scenes::Scene scene = scenes::takeout_among_eight();
  GameState expected = scene.state;
  const int result = Simulation(&expected, scene.shot, 0.145f, 77, -1);
  const Trace t = trace(scene.state, scene.shot, -1, 0.145f, 77);
  EXPECT_EQ(t.result, result);
  EXPECT_EQ(std::memcmp(&t.state, &expected, sizeof expected), 0);
}

TEST(MotionTrace, BuffersTooSmallAreReportedAndNeverOverrun) {
  const scenes::Scene scene = scenes::hit_into_cluster();
  const Trace full = trace(scene.state, scene.shot);
  ASSERT_GE(full.result, 0);
  const int32_t frames_needed = static_cast<int32_t>(full.frames.size());
  const int32_t events_needed = static_cast<int32_t>(full.events.size());
  struct Case {
    int32_t frames, events;
  };
  for (const Case c : {Case{0, 0}, Case{frames_needed - 1, events_needed},
                       Case{frames_needed, events_needed - 1}, Case{3, 2}}) {
    // Guards beyond the capacities must stay as they were.
    std::vector<MotionFrame> frames(c.frames + 4);
    std::vector<MotionEvent> events(c.events + 4);
    std::memset(frames.data(), 0x5a, frames.size() * sizeof(MotionFrame));
    std::memset(events.data(), 0x5a, events.size() * sizeof(MotionEvent));
    GameState state = scene.state;
    int32_t frame_count = -7, event_count = -7;
    EXPECT_EQ(SimulationMotion(&state, scene.shot, 0.0f, 0, -1, kInterval, frames.data(), c.frames,
                               &frame_count, events.data(), c.events, &event_count),
              -3);
    EXPECT_EQ(std::memcmp(&state, &full.state, sizeof state), 0) << "the state is written";
    EXPECT_EQ(frame_count, frames_needed);
    EXPECT_EQ(event_count, events_needed);
    const size_t written_frames = std::min(c.frames, frames_needed - 1);
    const size_t written_events = std::min(c.events, events_needed);
    for (size_t k = 0; k < written_frames; ++k)
      EXPECT_EQ(std::memcmp(&frames[k], &full.frames[k], sizeof(MotionFrame)), 0);
    for (size_t e = 0; e < written_events; ++e)
      EXPECT_EQ(std::memcmp(&events[e], &full.events[e], sizeof(MotionEvent)), 0);
    for (size_t k = c.frames; k < frames.size(); ++k)
      EXPECT_EQ(reinterpret_cast<const unsigned char*>(&frames[k])[0], 0x5a);
    for (size_t e = c.events; e < events.size(); ++e)
      EXPECT_EQ(reinterpret_cast<const unsigned char*>(&events[e])[0], 0x5a);
  }
}

TEST(MotionTrace, RefusedArgumentsLeaveTheStateAsItWas) {
  const scenes::Scene scene = scenes::draw_into_empty_house();
  MotionFrame frames[4];
  MotionEvent events[4];
  int32_t frame_count = 0, event_count = 0;
  struct Case {
    float interval;
    int32_t frame_capacity;
    bool null_frames;
    bool null_count;
    const char* why;
  };
  const Case cases[] = {
      {0.0f, 4, false, false, "interval 0"},
      {-0.1f, 4, false, false, "negative interval"},
      {std::nanf(""), 4, false, false, "interval not a number"},
      {INFINITY, 4, false, false, "infinite interval"},
      {0.1f, -1, false, false, "negative capacity"},
      {0.1f, 4, true, false, "null frames with room"},
      {0.1f, 4, false, true, "null count"},
  };
  for (const Case& c : cases) {
    GameState state = scene.state;
    frame_count = event_count = 5;
    EXPECT_EQ(SimulationMotion(&state, scene.shot, 0.0f, 0, -1, c.interval,
                               c.null_frames ? nullptr : frames, c.frame_capacity, &frame_count,
                               events, 4, c.null_count ? nullptr : &event_count),
              -1)
        << c.why;
    EXPECT_EQ(std::memcmp(&state, &scene.state, sizeof state), 0) << c.why;
    EXPECT_EQ(frame_count, 0) << c.why;
  }
  // A tiny interval asks for more frames than fit, and costs no more work
  // than the buffer holds.
  GameState state = scene.state;
  EXPECT_EQ(SimulationMotion(&state, scene.shot, 0.0f, 0, -1, 1e-30f, frames, 4, &frame_count,
                             events, 4, &event_count),
            -3);
  EXPECT_EQ(frame_count, INT32_MAX);
}

TEST(MotionTrace, ThrownStoneShortOfTheHogLineRestsThenLeavesPlay) {
  const GameState empty = scenes::with_stones({});
  const Trace t = trace(empty, scenes::aim(2.375f, 12.5f, 1));
  ASSERT_EQ(t.events.size(), 2u);
  EXPECT_EQ(t.events[0].kind, MOTION_REST);
  EXPECT_EQ(t.events[1].kind, MOTION_REMOVAL);
  EXPECT_EQ(t.events[0].time, t.events[1].time);
  EXPECT_EQ(t.frames.back().time, t.events[1].time);
  EXPECT_TRUE(out_of_play(t.frames.back().stones[0]));
  EXPECT_NEAR(t.frames[t.frames.size() - 2].stones[0].y, 12.5f, 0.05f);
}

}  // namespace
