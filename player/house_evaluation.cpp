#include "player/house_evaluation.h"

#include <algorithm>

namespace player {

namespace {

// Stones considered: those thrown so far, never beyond the sixteen.
int32_t ConsideredStones(const GameState& state) {
  return std::clamp<int32_t>(state.shot_num, 0, 16);
}

}  // namespace

int32_t ScoringCount(const GameState& state, int32_t side) {
  float nearest[2] = {10000.0f, 10000.0f};
  int32_t run_side = -1;
  int32_t run = 0;
  const int32_t stones = ConsideredStones(state);
  for (int32_t i = 0; i < stones; ++i) {
    const int32_t s = i & 1;
    const int32_t o = 1 - s;
    const float d = rules::sheet::SquaredTeeDistance(state.stones[i]);
    if (d < rules::sheet::kInHouseLimit && d < nearest[o]) {
      if (run_side == s) {
        ++run;
      } else {
        run_side = s;
        run = 1;
      }
    }
    if (d < nearest[s]) nearest[s] = d;
  }
  return run_side == side ? run : -run;
}

void HouseSpread(const GameState& state, float mean[2], int32_t count[2]) {
  float sum[2] = {0.0f, 0.0f};
  count[0] = count[1] = 0;
  const int32_t stones = ConsideredStones(state);
  for (int32_t i = 0; i < stones; ++i) {
    const float d = rules::sheet::SquaredTeeDistance(state.stones[i]);
    if (d < rules::sheet::kInHouseLimit) {
      count[i & 1] += 1;
      sum[i & 1] += d;
    }
  }
  for (int k = 0; k < 2; ++k) mean[k] = count[k] > 0 ? sum[k] / static_cast<float>(count[k]) : 0.0f;
}

float PositionValue(const GameState& state, int32_t side) {
  side &= 1;
  const int32_t other = 1 - side;
  const int32_t score = ScoringCount(state, side);
  float mean[2];
  int32_t count[2];
  HouseSpread(state, mean, count);
  // A negative score gives a small positive term, never the score itself, so
  // that every value stays above 0 (the decision's sweep best starts at 0 and
  // the first candidate must beat it); that -1 scores like +1 is the price,
  // kept on purpose since the player's choices are built on this formula.
  const float term = score >= 0 ? static_cast<float>(score) : -1.0f / static_cast<float>(score);
  const float numerator =
      ((0.6f * mean[other] + term) + 0.3f * static_cast<float>(count[side])) + 1.0f;
  const float denominator = (0.3f * static_cast<float>(count[other]) + 0.6f * mean[side]) + 1.0f;
  return numerator / denominator;
}

}  // namespace player
