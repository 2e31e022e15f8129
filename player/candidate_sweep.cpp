#include "player/shot_search.h"

namespace player {

namespace {

constexpr float kSweepHalfWidth = 1.7f;
constexpr float kSweepStep = 0.07f;
constexpr float kSweepDepth = 2.5f;  // targets lie this much lower in y than the stone
// Each pass yields 49 targets for any stone on the sheet; the bound stops a
// pass where adding the step no longer changes a huge coordinate.
constexpr int kTargetsPerPass = 49;

}  // namespace

std::vector<GameState> GenerateCandidates(const GameState& state, int32_t index,
                                          std::vector<ShotTarget>& targets) {
  std::vector<GameState> outcomes;
  if (index < 0 || index > 15) return outcomes;
  const StonePosition stone = state.stones[index];
  const float target_y = stone.y - kSweepDepth;
  for (uint8_t curl = 0; curl < 2; ++curl) {
    int yielded = 0;
    for (float x = stone.x - kSweepHalfWidth;
         x < stone.x + kSweepHalfWidth && yielded < kTargetsPerPass; x = x + kSweepStep) {
      outcomes.push_back(SimulateShot(state, x, target_y, curl));
      targets.push_back(ShotTarget{x, target_y, curl});
      ++yielded;
    }
  }
  return outcomes;
}

}  // namespace player
