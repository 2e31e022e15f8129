/*
 * Turns an aim into a played shot, and prices and scores positions. NoisyVelocity moves the rest
 * point and asks CreateShot for a velocity, and PlayExactly simulates it without error and voids a
 * free guard zone break. ShotWork and AimWork count the cost from the stones in play, and
 * PointsFor scores the end for one parity of stones.
 */
#include "ai/execution.h"

#include <cassert>

#include "rules/rules.h"
#include "rules/sheet.h"

namespace ai {

ShotVelocity NoisyVelocity(ShotTarget aim, double sigma, Random& random) {
  assert(sigma >= 0.0);
  ShotTarget moved = aim;
  // With sigma 0 no normals are drawn, so the generator's stream is left as it was.
  if (sigma > 0.0) {
    const double dx = random.Normal();
    const double dy = random.Normal();
    moved.x = static_cast<float>(aim.x + sigma * dx);
    moved.y = static_cast<float>(aim.y + sigma * dy);
  }
  ShotVelocity velocity{};
  CreateShot(moved, &velocity);
  return velocity;
}

bool PlayExactly(GameState& state, ShotVelocity shot, rules::RuleSet rules) {
  // The copy from before the shot lets the free guard zone rule compare the two states and
  // restore.
  const GameState before = state;
  if (Simulation(&state, shot, 0.0f, 0, -1) == -1) return false;
  if (rules::BreaksFreeGuardZone(rules, before, state)) state = rules::VoidedShot(before, state);
  return true;
}

bool PlayWithError(GameState& state, ShotTarget aim, double sigma, Random& random,
                   rules::RuleSet rules) {
  return PlayExactly(state, NoisyVelocity(aim, sigma, random), rules);
}

long ShotWork(const GameState& state) {
  long in_play = 0;
  for (int i = 0; i < state.shot_num && i < rules::kStonesPerEnd; ++i)
    in_play += rules::sheet::IsOutOfPlay(state.stones[i]) ? 0 : 1;
  return 2 + in_play;
}

bool IsHit(ShotTarget aim) { return aim.y < rules::sheet::kBackLine - rules::sheet::kStoneRadius; }

long AimWork(const GameState& state, ShotTarget aim) {
  const long base = ShotWork(GameState{});
  const long in_play = ShotWork(state) - base;
  // For example, with three stones in play a hit costs 2 + 4·3 = 14 and a draw costs 5.
  return IsHit(aim) ? base + kHitWorkFactor * in_play : base + in_play;
}

int PointsFor(const GameState& state, int side) {
  assert(side == 0 || side == 1);
  // The odd stones are the hammer's: call that team B.
  const rules::EndScore end = rules::ScoreEnd(state, rules::Team::kB);
  if (!end.scorer) return 0;
  const int scorer_side = *end.scorer == rules::Team::kB ? 1 : 0;
  return scorer_side == side ? end.points : -end.points;
}

}  // namespace ai
