// The motion law of one stone on the ice, in closed form.
//
// Forward friction falls off with speed, dv/dt = -c v^-p, so u = v^(1+p) falls
// linearly in time. Sideways friction is a fraction k of the forward one and
// turns the heading by s k ln(v0/v). Both integrate in closed form:
//   z(v) = z0 + h0 (v0^(2+p) - v^(2+p) e^(i s k ln(v0/v))) / (c (2 + p - i s k))
// where h0 is the unit heading at the start. Nothing here steps in time: a
// position at any moment is evaluated directly.
#pragma once

namespace physics {

inline constexpr double kFrictionExponent = 0.225;  // p
// c = g * 0.0072 * 2.2^p: a friction coefficient of 0.0072 at 2.2 m/s.
inline constexpr double kFriction = 9.80665 * 0.0072 * 1.1941121112502338;
inline constexpr double kCurlFraction = 0.094;  // k

// Spin sign of a shot's curl: curl 0 turns counter-clockwise (+1), any other
// curl clockwise (-1). A stone set moving by a hit does not spin (0).
int spin_of_curl(unsigned char curl);

// One stone moving freely from a start state until it rests.
struct Motion {
  double start_time;
  double x0, y0;  // position at start_time
  double hx, hy;  // unit heading at start_time
  double v0;      // speed at start_time (> 0)
  double u0;      // v0^(1+p)
  double log_u0;
  int spin;  // +1, -1 or 0
  double rest_x, rest_y;
  double stop_time;  // absolute time at which the stone rests
};

// Where a stone is and how it moves at one moment, with the bounds that the
// shot loop needs to choose its steps. At rest every rate is 0 and the
// horizon infinite.
struct Kinematics {
  double x, y;
  double vx, vy;
  double speed;
  double path_left;    // length of the path still to travel
  double accel_bound;  // bound on |acceleration| until the speed halves
  double horizon;      // time until the speed halves (the bound's validity)
  bool moving;
};

// Starts a motion at (x, y) with velocity (vx, vy). The speed must be > 0
// and finite.
Motion start_motion(double x, double y, double vx, double vy, int spin, double time);

// State of a motion at absolute time t (>= start_time). From stop_time on
// the stone rests at the rest point.
Kinematics evaluate(const Motion& motion, double t);

// Rest point of a stone released at (x, y) with velocity (vx, vy) and spin,
// with nothing in the way.
void rest_point(double x, double y, double vx, double vy, int spin, double& rest_x, double& rest_y);

// The exact inverse: the velocity from (x, y) whose rest point, with the
// given spin and nothing in the way, is (target_x, target_y).
void velocity_to_rest_at(double x, double y, double target_x, double target_y, int spin, double& vx,
                         double& vy);

}  // namespace physics
