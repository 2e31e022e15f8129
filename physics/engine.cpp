#include "physics/engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "physics/rules.h"

namespace curlsim {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kSlack = 1e-9;
constexpr double kRestingSpeed = 1e-9;
constexpr int kContactPasses = 64;

void refresh(Body& body, double t) {
  const Kinematics k = evaluate(body.motion, t);
  ContactBody& c = body.contact;
  c.x = k.x;
  c.y = k.y;
  if (k.resting) {
    c.vx = c.vy = c.speed = c.path_left = c.accel_bound = 0.0;
    c.horizon = kInfinity;
    c.moving = false;
    return;
  }
  c.vx = k.vx;
  c.vy = k.vy;
  c.speed = k.speed;
  c.path_left = k.path_left;
  c.accel_bound = k.accel_bound;
  c.horizon = k.horizon;
}

// How long the stone certainly stays clear of the side lines and the back
// line. Its remaining path lies in an ellipse with foci at its position and
// its rest point; a line that the ellipse misses cannot be reached.
double time_clear_of_lines(const ContactBody& c) {
  const double dx = c.rest_x - c.x;
  const double dy = c.rest_y - c.y;
  const double chord = length(dx, dy);
  const double a = 0.5 * c.path_left + kSlack;
  const double b2 = std::max(a * a - 0.25 * chord * chord, 0.0);
  const double ux = chord > 0.0 ? dx / chord : 1.0;
  const double uy = chord > 0.0 ? dy / chord : 0.0;
  const double extent_x = std::sqrt(a * a * ux * ux + b2 * uy * uy);
  const double extent_y = std::sqrt(a * a * uy * uy + b2 * ux * ux);
  const double mid_x = 0.5 * (c.x + c.rest_x);
  const double mid_y = 0.5 * (c.y + c.rest_y);

  double t = kInfinity;
  if (left_line_gap(mid_x - extent_x) <= 0.0)
    t = std::min(t, time_clear_of_line(left_line_gap(c.x), -c.vx, c));
  if (right_line_gap(mid_x + extent_x) <= 0.0)
    t = std::min(t, time_clear_of_line(right_line_gap(c.x), c.vx, c));
  if (back_line_gap(mid_y - extent_y) <= 0.0)
    t = std::min(t, time_clear_of_line(back_line_gap(c.y), -c.vy, c));
  return t;
}

// A moving stone that has reached a line, or left the range of the record,
// leaves play at once.
bool leaves_play(const ContactBody& c) {
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return true;
  if (std::fabs(c.y) > 1e30) return true;
  if (left_line_gap(c.x) < kContactTolerance && (c.vx < 0.0 || left_line_gap(c.x) <= 0.0))
    return true;
  if (right_line_gap(c.x) < kContactTolerance && (c.vx > 0.0 || right_line_gap(c.x) <= 0.0))
    return true;
  return back_line_gap(c.y) < kContactTolerance && (c.vy < 0.0 || back_line_gap(c.y) < 0.0);
}

}  // namespace

void place_at_rest(Body& body, double x, double y) {
  body = Body{};
  body.in_play = true;
  ContactBody& c = body.contact;
  c.x = c.rest_x = x;
  c.y = c.rest_y = y;
  c.horizon = kInfinity;
  c.moving = false;
}

void set_moving(Body& body, double x, double y, double vx, double vy, int spin, double t) {
  const double speed = length(vx, vy);
  if (!(speed > kRestingSpeed)) {
    place_at_rest(body, x, y);
    return;
  }
  body.in_play = true;
  body.motion = start_motion(x, y, vx, vy, spin, t);
  body.contact.moving = true;
  body.contact.rest_x = body.motion.rest_x;
  body.contact.rest_y = body.motion.rest_y;
  refresh(body, t);
}

ShotOutcome run_shot(Scene& scene, double time_limit) {
  ShotOutcome outcome;
  auto& bodies = scene.bodies;
  bool thrown_hit = false;
  double t = 0.0;

  for (; outcome.iterations < kIterationCap; ++outcome.iterations) {
    // Step 1. Lines: a moving stone that reaches one leaves play.
    for (Body& body : bodies) {
      if (body.in_play && body.contact.moving && leaves_play(body.contact)) {
        body.in_play = false;
        body.contact.moving = false;
      }
    }

    // Step 2. Contacts: resolve every touching, approaching pair; a hit can
    // bring a stone into contact with a third, so repeat until quiet.
    for (int pass = 0; pass < kContactPasses; ++pass) {
      bool any = false;
      for (int i = 0; i < kStoneCount; ++i) {
        Body& a = bodies[i];
        if (!a.in_play) continue;
        for (int j = i + 1; j < kStoneCount; ++j) {
          Body& b = bodies[j];
          if (!b.in_play || (!a.contact.moving && !b.contact.moving)) continue;
          const bool a_was_moving = a.contact.moving;
          const bool b_was_moving = b.contact.moving;
          if (!exchange_impulse(a.contact, b.contact)) continue;
          any = true;
          ++outcome.collisions;
          if (i == scene.thrown || j == scene.thrown) thrown_hit = true;
          set_moving(a, a.contact.x, a.contact.y, a.contact.vx, a.contact.vy,
                     a_was_moving ? a.motion.spin : 0, t);
          set_moving(b, b.contact.x, b.contact.y, b.contact.vx, b.contact.vy,
                     b_was_moving ? b.motion.spin : 0, t);
        }
      }
      if (!any) break;
    }

    // Step 3. The longest step that provably skips no contact and no line.
    double step = kInfinity;
    double last_stop = t;
    bool any_moving = false;
    for (int i = 0; i < kStoneCount; ++i) {
      const Body& a = bodies[i];
      if (!a.in_play) continue;
      if (a.contact.moving) {
        any_moving = true;
        last_stop = std::max(last_stop, a.motion.stop_time);
        step = std::min(step, time_clear_of_lines(a.contact));
      }
      for (int j = i + 1; j < kStoneCount; ++j) {
        const Body& b = bodies[j];
        if (!b.in_play || (!a.contact.moving && !b.contact.moving)) continue;
        step = std::min(step, time_apart(a.contact, b.contact));
      }
    }
    if (!any_moving) {
      outcome.completed = true;
      break;
    }
    double next = step == kInfinity ? last_stop : t + std::max(step, 0.0);
    const bool limit_reached = time_limit >= 0.0 && next >= time_limit;
    if (limit_reached) next = time_limit;

    // Step 4. Advance every moving stone in closed form.
    for (Body& body : bodies) {
      if (body.in_play && body.contact.moving) refresh(body, next);
    }
    t = next;
    if (limit_reached) break;
  }

  for (Body& body : bodies) {
    if (body.in_play && body.contact.moving && leaves_play(body.contact)) body.in_play = false;
  }

  // Step 5. The thrown stone rests short of the far hog line untouched.
  Body& thrown = bodies[scene.thrown];
  if (thrown.in_play && !thrown.contact.moving && !thrown_hit &&
      short_of_far_hog_line(thrown.contact.y))
    thrown.in_play = false;
  return outcome;
}

}  // namespace curlsim
