#include "ai/rollout.h"

#include <cassert>

#include "ai/execution.h"
#include "ai/hit_aim.h"
#include "rules/rules.h"
#include "rules/sheet.h"
#include "tactics/greedy_shot.h"

namespace ai {

namespace {

// The stone nearest the tee among those in the house, or -1.
int ShotStone(const GameState& state) {
  int best = -1;
  float nearest = 0.0f;
  for (int i = 0; i < state.shot_num; ++i) {
    if (!rules::sheet::InHouse(state.stones[i])) continue;
    const float d = rules::sheet::SquaredTeeDistance(state.stones[i]);
    if (best < 0 || d < nearest) {
      best = i;
      nearest = d;
    }
  }
  return best;
}

}  // namespace

ShotTarget RolloutShot(const GameState& state, Random& random) {
  assert(state.shot_num >= 0 && state.shot_num < rules::kStonesPerEnd);
  const uint8_t curl = static_cast<uint8_t>(random.Next() >> 63);
  const int shot = ShotStone(state);
  if (shot >= 0 && shot % 2 != state.shot_num % 2) {
    const StonePosition s = state.stones[shot];
    return HitTarget(s, TakeoutBeyond(s), 0.0, curl);
  }
  return ShotTarget{rules::sheet::kTee.x, rules::sheet::kTee.y, curl};
}

long PlayOutEnd(GameState& state, double sigma, Random& random, rules::RuleSet rules,
                int max_shots) {
  long work = 0;
  const int last = rules::LastDeliveredStone(rules);
  for (int played_shots = 0; state.shot_num <= last && played_shots < max_shots; ++played_shots) {
    const int before = state.shot_num;
    if (sigma == 0.0) {
      // The greedy choice has played its shot already, exactly and never one
      // that the free guard zone voids: its position is the next one.
      const tactics::GreedyChoice greedy = tactics::ChooseGreedyShot(state, rules);
      work += ShotWork(state) * (1 + greedy.tried);
      state = greedy.after;
    } else {
      const ShotTarget aim = RolloutShot(state, random);
      work += AimWork(state, aim);
      if (!PlayWithError(state, aim, sigma, random, rules)) break;
    }
    assert(state.shot_num == before + 1);
    (void)before;
  }
  return work;
}

}  // namespace ai
