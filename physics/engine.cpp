#include "physics/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "physics/rules.h"

namespace curlsim {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kSlack = 2.0 * kContactTolerance;  // as for pairs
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
  // Pairs (bit j of apart[i], i < j) and stones clear of every line that
  // their remaining paths cannot reach. Remaining paths only shrink, so this
  // holds until a collision changes one of the stones' motion.
  std::array<uint32_t, kStoneCount> apart{};
  std::array<bool, kStoneCount> clear_of_lines{};
  const auto is_apart = [&](int i, int j) {
    return (apart[std::min(i, j)] >> std::max(i, j) & 1u) != 0;
  };
  const auto set_apart = [&](int i, int j) { apart[std::min(i, j)] |= 1u << std::max(i, j); };
  const auto motion_changed = [&](int k) {
    apart[k] = 0;
    for (uint32_t& row : apart) row &= ~(1u << k);
    clear_of_lines[k] = false;
  };

  for (; outcome.iterations < kIterationCap; ++outcome.iterations) {
    // Step 1. Lines: a moving stone that reaches one leaves play. The rest
    // are the stones of this iteration, in index order.
    std::array<int, kStoneCount> active;
    int count = 0;
    for (int i = 0; i < kStoneCount; ++i) {
      Body& body = bodies[i];
      if (body.in_play && body.contact.moving && leaves_play(body.contact)) {
        body.in_play = false;
        body.contact.moving = false;
      }
      if (body.in_play) active[count++] = i;
    }

    // Step 2. Contacts: resolve every touching, approaching pair; a hit can
    // bring a stone into contact with a third, so repeat until quiet.
    for (int pass = 0; pass < kContactPasses; ++pass) {
      bool any = false;
      for (int p = 0; p < count; ++p) {
        const int i = active[p];
        Body& a = bodies[i];
        if (!a.contact.moving) continue;
        for (int q = 0; q < count; ++q) {
          const int j = active[q];
          Body& b = bodies[j];
          // Each pair once: a moving stone against every stone at rest, and
          // against the moving stones after it.
          if (j == i || (b.contact.moving && q < p) || is_apart(i, j)) continue;
          const bool b_was_moving = b.contact.moving;
          if (!exchange_impulse(a.contact, b.contact)) continue;
          any = true;
          ++outcome.collisions;
          if (i == scene.thrown || j == scene.thrown) thrown_hit = true;
          set_moving(a, a.contact.x, a.contact.y, a.contact.vx, a.contact.vy, a.motion.spin, t);
          set_moving(b, b.contact.x, b.contact.y, b.contact.vx, b.contact.vy,
                     b_was_moving ? b.motion.spin : 0, t);
          motion_changed(i);
          motion_changed(j);
          if (!a.contact.moving) break;
        }
      }
      if (!any) break;
    }

    // Step 3. The longest step that provably skips no contact and no line.
    double step = kInfinity;
    double last_stop = t;
    bool any_moving = false;
    for (int p = 0; p < count; ++p) {
      const int i = active[p];
      const Body& a = bodies[i];
      if (!a.contact.moving) continue;
      any_moving = true;
      last_stop = std::max(last_stop, a.motion.stop_time);
      if (!clear_of_lines[i]) {
        const double clear = time_clear_of_lines(a.contact);
        clear_of_lines[i] = clear == kInfinity;
        step = std::min(step, clear);
      }
      for (int q = 0; q < count; ++q) {
        const int j = active[q];
        const Body& b = bodies[j];
        if (j == i || (b.contact.moving && q < p) || is_apart(i, j)) continue;
        const double clear = time_apart(a.contact, b.contact);
        if (clear == kInfinity) set_apart(i, j);
        step = std::min(step, clear);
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
    for (int p = 0; p < count; ++p) {
      Body& body = bodies[active[p]];
      if (body.contact.moving) refresh(body, next);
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
