#include "physics/motion_law.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace physics {
namespace {

constexpr double p = kFrictionExponent;
constexpr double c = kFriction;
constexpr double k = kCurlFraction;

// 1 / (c (2 + p - i s k)) as a complex number (re, im), for spin s.
struct Complex {
  double re, im;
};
constexpr Complex inverse_law_factor(int spin) {
  const double a = 2.0 + p;
  const double b = -spin * k;
  const double norm = c * (a * a + b * b);
  return {a / norm, -b / norm};
}
constexpr Complex kFactor[3] = {inverse_law_factor(-1), inverse_law_factor(0),
                                inverse_law_factor(1)};

// |2 + p - i s k| for spin s, taken once (every shot's velocity needs it),
// on first use, so that a caller's static initialiser finds it too.
double law_modulus(int spin) {
  assert(spin >= -1 && spin <= 1);
  static const double modulus[3] = {std::hypot(2.0 + p, 1 * k), std::hypot(2.0 + p, 0 * k),
                                    std::hypot(2.0 + p, -1 * k)};
  return modulus[spin + 1];
}

// Bound on |acceleration| at half the current speed, over the current speed
// to the power -p: c 2^p sqrt(1 + k^2).
const double kAccelAtHalfSpeed = c * std::pow(2.0, p) * std::sqrt(1.0 + k * k);
// Fraction of u = v^(1+p) lost while the speed halves.
const double kHalvingFraction = 1.0 - std::pow(0.5, 1.0 + p);

Complex rotate(double hx, double hy, Complex z) {
  return {hx * z.re - hy * z.im, hx * z.im + hy * z.re};
}

}  // namespace

int spin_of_curl(unsigned char curl) { return curl == 0 ? 1 : -1; }

void rest_point(double x, double y, double vx, double vy, int spin, double& rest_x,
                double& rest_y) {
  const double v0 = std::hypot(vx, vy);
  if (v0 == 0.0) {
    rest_x = x;
    rest_y = y;
    return;
  }
  const double reach = std::pow(v0, 2.0 + p);
  const Complex f = kFactor[spin + 1];
  const Complex d = rotate(vx / v0, vy / v0, {f.re * reach, f.im * reach});
  rest_x = x + d.re;
  rest_y = y + d.im;
}

void velocity_to_rest_at(double x, double y, double target_x, double target_y, int spin, double& vx,
                         double& vy) {
  const double dx = target_x - x;
  const double dy = target_y - y;
  const double distance = std::hypot(dx, dy);
  if (distance == 0.0) {
    vx = vy = 0.0;
    return;
  }
  // v0^(2+p) = c |d| |2 + p - i s k|, heading = arg(d (2 + p - i s k)).
  const double a = 2.0 + p;
  const double b = -spin * k;
  const double law = law_modulus(spin);
  const double v0 = std::pow(c * distance * law, 1.0 / (2.0 + p));
  const double hx = (dx * a - dy * b) / (distance * law);
  const double hy = (dx * b + dy * a) / (distance * law);
  vx = v0 * hx;
  vy = v0 * hy;
}

Motion start_motion(double x, double y, double vx, double vy, int spin, double time) {
  assert(std::isfinite(vx) && std::isfinite(vy) && (vx != 0.0 || vy != 0.0));
  assert(spin >= -1 && spin <= 1);
  Motion m{};
  m.start_time = time;
  m.x0 = x;
  m.y0 = y;
  m.v0 = std::hypot(vx, vy);
  m.hx = vx / m.v0;
  m.hy = vy / m.v0;
  m.spin = spin;
  m.log_u0 = (1.0 + p) * std::log(m.v0);
  m.u0 = std::exp(m.log_u0);
  m.stop_time = time + m.u0 / ((1.0 + p) * c);
  const double reach = m.u0 * m.v0;
  const Complex f = kFactor[spin + 1];
  const Complex d = rotate(m.hx, m.hy, {f.re * reach, f.im * reach});
  m.rest_x = x + d.re;
  m.rest_y = y + d.im;
  return m;
}

Kinematics evaluate(const Motion& m, double t) {
  assert(!(t < m.start_time));
  Kinematics s{};
  // Step 1. At the start the law needs no logarithm, power or turn.
  if (t == m.start_time) {
    s.x = m.x0;
    s.y = m.y0;
    s.vx = m.v0 * m.hx;
    s.vy = m.v0 * m.hy;
    s.speed = m.v0;
    s.path_left = m.u0 * m.v0 / ((2.0 + p) * c);
    s.accel_bound = kAccelAtHalfSpeed * m.v0 / m.u0;
    s.horizon = m.u0 * kHalvingFraction / ((1.0 + p) * c);
    s.moving = true;
    return s;
  }
  const double u = m.u0 - (1.0 + p) * c * (t - m.start_time);
  if (!(u > 0.0) || t >= m.stop_time) {
    s.x = m.rest_x;
    s.y = m.rest_y;
    s.horizon = std::numeric_limits<double>::infinity();
    s.moving = false;
    return s;
  }
  const double log_u = std::log(u);
  const double v = std::exp(log_u / (1.0 + p));
  const double turn = m.spin * k * (m.log_u0 - log_u) / (1.0 + p);  // s k ln(v0/v)
  double cos_turn = 1.0;
  double sin_turn = 0.0;
  if (m.spin != 0) {
    cos_turn = std::cos(turn);
    sin_turn = std::sin(turn);
  }
  // Displacement h0 (v0^(2+p) - v^(2+p) e^(i turn)) / (c (2 + p - i s k)).
  const double reach_now = u * v;
  const Complex left = {m.u0 * m.v0 - reach_now * cos_turn, -reach_now * sin_turn};
  const Complex f = kFactor[m.spin + 1];
  const Complex d =
      rotate(m.hx, m.hy, {left.re * f.re - left.im * f.im, left.re * f.im + left.im * f.re});
  s.x = m.x0 + d.re;
  s.y = m.y0 + d.im;
  const double hx = m.hx * cos_turn - m.hy * sin_turn;
  const double hy = m.hx * sin_turn + m.hy * cos_turn;
  s.vx = v * hx;
  s.vy = v * hy;
  s.speed = v;
  s.path_left = reach_now / ((2.0 + p) * c);
  // v^-p = v / u; the bound holds while the speed stays above v/2.
  s.accel_bound = kAccelAtHalfSpeed * v / u;
  s.horizon = u * kHalvingFraction / ((1.0 + p) * c);
  s.moving = true;
  return s;
}

}  // namespace physics
