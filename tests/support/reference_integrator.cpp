/*
 * Plays one shot by fixed time steps. Each step advances every moving stone with a midpoint rule.
 * When a moving pair then overlaps, the step is bisected down to the moment of contact and an
 * equal-mass impulse is applied. After that, stones past the side or back limits leave play.
 * Earlier stones come from the state before the shot, the thrown stone starts at (2.375, 33.226),
 * and the result counts the impulses applied.
 */
#include "tests/support/reference_integrator.h"

#include <array>
#include <cmath>

namespace reference {
namespace {

constexpr double p = 0.225;
constexpr double c = 9.80665 * 0.0072 * 1.1941121112502338;
constexpr double k = 0.094;
constexpr double R = 0.145;
constexpr double e = 0.9;

struct Stone {
  bool in_play = false;
  double x = 0, y = 0, vx = 0, vy = 0;
  int spin = 0;
};
using Stones = std::array<Stone, 16>;

// Acceleration: forward friction c v^-p against the motion, and a fraction
// k of it sideways, to the left for spin +1.
void acceleration(const Stone& s, double vx, double vy, double& ax, double& ay) {
  const double v = std::hypot(vx, vy);
  if (v == 0.0) {
    ax = ay = 0.0;
    return;
  }
  const double forward = c * std::pow(v, -p);
  // The sideways term is perpendicular to the velocity, so speed falls at exactly c v^-p. Both
  // stopping formulas below rest on that.
  ax = forward * (-vx + s.spin * k * -vy) / v;
  ay = forward * (-vy + s.spin * k * vx) / v;
}

void advance(Stone& s, double h) {
  const double v = std::hypot(s.vx, s.vy);
  if (v == 0.0) return;
  // Integrating dv/dt = -c v^-p gives the time to rest, v^(1+p) / ((1+p) c). Integrating v over
  // that time gives the distance v^(2+p) / ((2+p) c).
  const double stop = std::pow(v, 1.0 + p) / ((1.0 + p) * c);
  if (stop <= h) {  // rests within the step: cover what remains straight on
    const double left = std::pow(v, 2.0 + p) / ((2.0 + p) * c);
    s.x += s.vx / v * left;
    s.y += s.vy / v * left;
    s.vx = s.vy = 0.0;
    return;
  }
  // Midpoint rule.
  double ax, ay;
  acceleration(s, s.vx, s.vy, ax, ay);
  const double mvx = s.vx + 0.5 * h * ax;
  const double mvy = s.vy + 0.5 * h * ay;
  acceleration(s, mvx, mvy, ax, ay);
  s.x += h * mvx;
  s.y += h * mvy;
  s.vx += h * ax;
  s.vy += h * ay;
}

Stones advanced(Stones stones, double h) {
  for (Stone& s : stones)
    if (s.in_play) advance(s, h);
  return stones;
}

bool overlapping(const Stones& stones) {
  for (int i = 0; i < 16; ++i)
    for (int j = i + 1; j < 16; ++j) {
      const Stone& a = stones[i];
      const Stone& b = stones[j];
      if (!a.in_play || !b.in_play) continue;
      // A pair at rest is skipped, so stones that touch from the start never trigger a contact
      // search.
      if (a.vx == 0 && a.vy == 0 && b.vx == 0 && b.vy == 0) continue;
      if (std::hypot(b.x - a.x, b.y - a.y) < 2 * R) return true;
    }
  return false;
}

}  // namespace

Result integrate_shot(const GameState& before, ShotVelocity shot, double step) {
  Stones stones{};
  const int thrown = before.shot_num;
  for (int i = 0; i < thrown; ++i) {
    const double x = before.stones[i].x;
    const double y = before.stones[i].y;
    // Stones at (0, 0), at or beyond the side limits, or short of y = 3.051 - R start out of play.
    if ((x != 0 || y != 0) && x > R && x < 4.75 - R && y >= 3.051 - R)
      stones[i] = {true, x, y, 0, 0, 0};
  }
  // Curl 0 gives spin +1, which bends the stone to the left. shot_num must be at most 15 so that
  // this slot exists.
  stones[thrown] = {true, 2.375, 33.226, shot.vx, shot.vy, shot.curl == 0 ? 1 : -1};
  int collisions = 0;
  bool thrown_hit = false;

  for (long iteration = 0; iteration < 100'000'000; ++iteration) {
    bool moving = false;
    for (const Stone& s : stones) moving |= s.in_play && (s.vx != 0 || s.vy != 0);
    if (!moving) break;
    Stones next = advanced(stones, step);
    if (overlapping(next)) {
      // Find the moment of contact within the step by bisection.
      double lo = 0, hi = step;
      for (int n = 0; n < 50; ++n) {
        const double mid = 0.5 * (lo + hi);
        (overlapping(advanced(stones, mid)) ? hi : lo) = mid;
      }
      next = advanced(stones, hi);
      for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j) {
          Stone& a = next[i];
          Stone& b = next[j];
          if (!a.in_play || !b.in_play) continue;
          const double dx = b.x - a.x, dy = b.y - a.y, d = std::hypot(dx, dy);
          // Only pairs within 1e-6 of touching are treated as in contact.
          if (d >= 2 * R + 1e-6) continue;
          const double nx = dx / d, ny = dy / d;
          const double approach = (a.vx - b.vx) * nx + (a.vy - b.vy) * ny;
          // A pair with zero or negative approach is already separating, so it gets no impulse.
          if (approach <= 0) continue;
          const bool a_rested = a.vx == 0 && a.vy == 0;
          const bool b_rested = b.vx == 0 && b.vy == 0;
          // For equal masses with e = 0.9, a stone at 2 m/s hitting a resting stone head-on gives
          // impulse 1.9. The striker keeps 0.1 m/s and the struck stone takes 1.9.
          const double impulse = 0.5 * (1 + e) * approach;
          a.vx -= impulse * nx;
          a.vy -= impulse * ny;
          b.vx += impulse * nx;
          b.vy += impulse * ny;
          // A stone set moving from rest loses its spin.
          if (a_rested) a.spin = 0;
          if (b_rested) b.spin = 0;
          ++collisions;
          if (i == thrown || j == thrown) thrown_hit = true;
        }
    }
    for (Stone& s : next)
      if (s.in_play && (s.x <= R || s.x >= 4.75 - R || s.y < 3.051 - R)) s.in_play = false;
    stones = next;
  }
  Stone& t = stones[thrown];
  // A thrown stone that touched nothing and stopped beyond y = 11.281 - R leaves play.
  if (t.in_play && !thrown_hit && t.y > 11.281 - R) t.in_play = false;

  Result result{before, collisions};
  result.state.shot_num = thrown + 1;
  // Only stones up to the thrown one are written; later slots keep their values from the state
  // before the shot.
  for (int i = 0; i <= thrown; ++i)
    result.state.stones[i] = stones[i].in_play ? StonePosition{static_cast<float>(stones[i].x),
                                                               static_cast<float>(stones[i].y)}
                                               : StonePosition{0.0f, 0.0f};
  return result;
}

}  // namespace reference
