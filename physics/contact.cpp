#include "physics/contact.h"

#include <cassert>

#include "rules/sheet.h"

namespace physics {
namespace {

constexpr double kTouching = 2.0 * rules::sheet::kStoneRadius + kContactTolerance;
// Centres at a squared distance above this are certainly not touching: the
// margin covers the rounding of the exact test below many times over, so the
// shortcut never changes an answer.
constexpr double kTouchingSquared = kTouching * kTouching * (1.0 + 1e-9);

}  // namespace

bool exchange_impulse(Kinematics& a, Kinematics& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  if (dx * dx + dy * dy > kTouchingSquared) return false;
  const double distance = length(dx, dy);
  if (!(distance > 0.0) || distance - 2.0 * rules::sheet::kStoneRadius >= kContactTolerance)
    return false;
  const double nx = dx / distance;
  const double ny = dy / distance;
  const double approach = (a.vx - b.vx) * nx + (a.vy - b.vy) * ny;
  if (!(approach > 0.0)) return false;
  assert(std::isfinite(approach));
  const double impulse = 0.5 * (1.0 + kRestitution) * approach;
  a.vx -= impulse * nx;
  a.vy -= impulse * ny;
  b.vx += impulse * nx;
  b.vy += impulse * ny;
  return true;
}

}  // namespace physics
