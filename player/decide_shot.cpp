#include "player/decide_shot.h"

#include <cassert>
#include <vector>

#include "player/house_evaluation.h"
#include "player/shot_search.h"

namespace player {

namespace {

constexpr int32_t kTotalBudget = 1000;
constexpr int32_t kTreeBudget = 100;

}  // namespace

int32_t NearestOpponentStone(const GameState& state) {
  const int32_t opponent = (state.shot_num & 1) ^ 1;
  float best_distance = 10000.0f;
  int32_t target = -1;
  // The opponent's stones thrown so far; never beyond the sixteen.
  for (int32_t i = opponent; i <= state.shot_num && i < 16; i += 2) {
    const StonePosition stone = state.stones[i];
    // Either coordinate at 0 is enough: x = 0 is a side line and y = 0 lies
    // beyond the back line, so such a stone is out of play in any case.
    if (stone.x == 0.0f || stone.y == 0.0f) continue;
    const float d = rules::sheet::SquaredTeeDistance(stone);
    if (d < best_distance) {
      best_distance = d;
      target = i;
    }
  }
  return target;
}

ShotTarget DecideShot(const GameState& state, const int32_t time_left[2], int32_t start_clock) {
  // Step 1. Sides: ours is the side to throw.
  const int32_t own = state.shot_num & 1;
  const int32_t own_time = time_left[own];

  // Step 2. The target stone: the opponent's stone nearest the tee.
  const int32_t target_stone = NearestOpponentStone(state);

  // Step 3. Sweep across it (no targets at all when there is none).
  std::vector<ShotTarget> targets;
  const std::vector<GameState> outcomes = GenerateCandidates(state, target_stone, targets);
  assert(targets.size() == outcomes.size());

  // Step 4. Value every candidate; on equal values the earlier one stays.
  std::vector<float> values;
  values.reserve(outcomes.size());
  float sweep_best = 0.0f;
  ShotTarget choice{};
  for (size_t j = 0; j < outcomes.size(); ++j) {
    const float v = PositionValue(outcomes[j], own);
    values.push_back(v);
    if (v > sweep_best) {
      sweep_best = v;
      choice = targets[j];
    }
  }

  // Step 5. The record that the refinement updates, and its budget for the
  // whole decision.
  BestShot best{choice.x, choice.y, choice.curl != 0 ? 1.0f : 0.0f, sweep_best};
  RefineBudgets budgets{0, kTotalBudget};
  const RefineSetting setting{state, own, own_time, start_clock};

  // Step 6. Refine every promising candidate, four walks each, each walk with
  // a fresh tree budget.
  for (size_t j = 0; j < outcomes.size(); ++j) {
    if (!(values[j] > kPromisingFraction * best.value)) continue;
    static constexpr int32_t kWalks[4][2] = {{-1, -1}, {+1, -1}, {-1, +1}, {+1, +1}};
    for (const auto& [direction, y_sign] : kWalks) {
      budgets.tree = kTreeBudget;
      RefineShot(best, {targets[j].x, targets[j].y, direction, y_sign}, setting, budgets);
    }
  }

  // Step 7. The searched shot: the last point the refinement recorded, or
  // the best candidate of the sweep.
  if (!outcomes.empty())
    choice = ShotTarget{best.x, best.y, best.curl == 1.0f ? uint8_t{1} : uint8_t{0}};

  // Step 8. Two plain draws to the tee, measured against the sweep best, not
  // against what the refinement found: a bar fixed before the refinement,
  // so whether a draw is played does not hang on how far the time allowance
  // let the refinement go.
  const float draw0 =
      PositionValue(SimulateShot(state, rules::sheet::kTee.x, rules::sheet::kTee.y, 0), own);
  const float draw1 =
      PositionValue(SimulateShot(state, rules::sheet::kTee.x, rules::sheet::kTee.y, 1), own);
  float bar = sweep_best;
  if (draw0 > bar) {
    choice = ShotTarget{rules::sheet::kTee.x, rules::sheet::kTee.y, 0};
    bar = draw0;
  }
  if (draw1 > bar) choice = ShotTarget{rules::sheet::kTee.x, rules::sheet::kTee.y, 1};
  return choice;
}

}  // namespace player
