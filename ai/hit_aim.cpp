#include "ai/hit_aim.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "rules/sheet.h"
#include "tactics/path_offset.h"

namespace ai {

namespace {

// The table's rows: distances behind the tee line, kStep apart.
constexpr double kStep = 0.25;
constexpr int kRows = 400;  // up to 100 m behind: the heaviest hit
// Room behind the back line that a takeout's struck stone is aimed to pass.
constexpr double kTakeoutMargin = 1.2;

using Table = std::array<std::array<double, kRows + 1>, 2>;

const Table& Offsets() {
  static const Table table = [] {
    Table t{};
    for (uint8_t curl = 0; curl < 2; ++curl)
      for (int row = 0; row <= kRows; ++row)
        t[curl][row] = tactics::MeasurePathOffset(row * kStep, curl);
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
  return std::max(
      1.0, stone.y - (rules::sheet::kBackLine - rules::sheet::kStoneRadius) + kTakeoutMargin);
}

}  // namespace ai
