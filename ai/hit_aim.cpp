#include "ai/hit_aim.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "sim/sheet.h"

namespace ai {

namespace {

// The table's rows: distances behind the tee line, kStep apart.
constexpr double kStep = 0.25;
constexpr int kRows = 60;  // up to 15 m behind
// Room behind the back line that a takeout's struck stone is aimed to pass.
constexpr double kTakeoutMargin = 1.2;

double MeasureOffset(double beyond, uint8_t curl) {
  const ShotTarget target{static_cast<float>(sheet::kTeeX), static_cast<float>(sheet::kTeeY - beyond),
                          curl};
  ShotVelocity velocity{};
  CreateShot(target, &velocity);
  const auto at = [&velocity](int32_t ms) {
    GameState state{};
    const int played = Simulation(&state, velocity, 0.0f, 0, ms);
    assert(played >= 0);
    (void)played;
    return state.stones[0];
  };
  const auto past = [](StonePosition s) { return sheet::IsOutOfPlay(s) || s.y <= sheet::kTee.y; };
  // Step 1. The first millisecond at or past the tee line (a stone removed
  // behind the back line is past it).
  int32_t before = 0, after = 60'000;
  assert(!past(at(before)) && past(at(after)));
  while (after - before > 1) {
    const int32_t mid = before + (after - before) / 2;
    (past(at(mid)) ? after : before) = mid;
  }
  // Step 2. Interpolate across that millisecond.
  const StonePosition a = at(before), b = at(after);
  if (sheet::IsOutOfPlay(b) || a.y == b.y) return a.x - sheet::kTeeX;
  const double f = (a.y - sheet::kTeeY) / (static_cast<double>(a.y) - b.y);
  return a.x + f * (static_cast<double>(b.x) - a.x) - sheet::kTeeX;
}

using Table = std::array<std::array<double, kRows + 1>, 2>;

const Table& Offsets() {
  static const Table table = [] {
    Table t{};
    for (uint8_t curl = 0; curl < 2; ++curl)
      for (int row = 0; row <= kRows; ++row) t[curl][row] = MeasureOffset(row * kStep, curl);
    return t;
  }();
  return table;
}

}  // namespace

double PathOffset(double beyond, uint8_t curl) {
  assert(curl <= 1);
  const double at = std::clamp(beyond / kStep, 0.0, static_cast<double>(kRows));
  const int row = std::min(static_cast<int>(at), kRows - 1);
  const double f = at - row;
  const auto& column = Offsets()[curl];
  return column[row] + f * (column[row + 1] - column[row]);
}

void MeasurePaths() { Offsets(); }

ShotTarget HitTarget(StonePosition stone, double beyond, double side, uint8_t curl) {
  return ShotTarget{static_cast<float>(stone.x + side - PathOffset(beyond, curl)),
                    static_cast<float>(stone.y - beyond), curl};
}

double TakeoutBeyond(StonePosition stone) {
  return std::max(1.0, stone.y - (sheet::kBackLine - sheet::kStoneRadius) + kTakeoutMargin);
}

}  // namespace ai
