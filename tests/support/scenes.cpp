/*
 * Builds named test scenes, each a starting state paired with a thrown velocity. with_stones puts
 * stones in index order into a fresh state whose shot_num equals their count, and aim gets a
 * velocity for a target through CreateShot. The fixed scenes reuse two position lists. The
 * touching layouts place stones exactly two stone radii apart, which the scenes with hard-coded
 * velocities are built around. benchmark_scenes gathers the four fixed scenes.
 */
#include "tests/support/scenes.h"

#include <cassert>
#include <cmath>

#include "rules/sheet.h"

namespace scenes {

GameState with_stones(const std::vector<StonePosition>& stones) {
  GameState state{};
  state.last_end = 9;
  // The vector must fit in state.stones, and the slot at index size() is where the thrown stone
  // goes.
  state.shot_num = static_cast<int32_t>(stones.size());
  for (size_t i = 0; i < stones.size(); ++i) state.stones[i] = stones[i];
  return state;
}

ShotVelocity aim(float x, float y, int curl) {
  ShotVelocity velocity{};
  CreateShot(ShotTarget{x, y, static_cast<uint8_t>(curl)}, &velocity);
  return velocity;
}

namespace {

// Eight stones clear of a curl-0 draw to the tee (which comes in from the
// left of the centre line) and of a straight takeout down the centre.
const std::vector<StonePosition> kClearOfDraw = {
    {3.20f, 5.60f}, {3.70f, 4.90f}, {3.25f, 4.20f}, {1.40f, 3.70f},
    {3.05f, 7.10f}, {3.90f, 6.10f}, {3.55f, 3.60f}, {2.95f, 9.00f},
};

// Stones placed for the growth series, away from the centre line.
const std::vector<StonePosition> kSideStones = {
    {3.20f, 5.60f}, {3.70f, 4.90f}, {3.25f, 4.20f}, {1.20f, 3.70f}, {3.05f, 7.10f},
    {3.90f, 6.10f}, {3.55f, 3.60f}, {2.95f, 9.00f}, {0.90f, 5.40f}, {4.20f, 8.00f},
    {3.60f, 10.0f}, {1.00f, 8.80f}, {3.30f, 3.30f}, {0.70f, 4.30f},
};

}  // namespace

Scene draw_into_empty_house() {
  return {"empty house draw", with_stones({}), aim(2.375f, 4.88f, 0)};
}

Scene draw_past_eight_stones() {
  return {"draw past 8 stones", with_stones(kClearOfDraw), aim(2.375f, 4.88f, 0)};
}

Scene takeout_among_eight() {
  std::vector<StonePosition> stones = kClearOfDraw;
  // Stone 0 is moved onto the tee while the other seven stay where they were, so only stone 0 lies
  // on the takeout's path.
  stones[0] = {2.375f, 4.88f};
  return {"takeout among 8", with_stones(stones), aim(2.8f, 0.5f, 0)};
}

Scene hit_into_cluster() {
  return {"cluster hit",
          with_stones({{2.375f, 4.88f},
                       {2.375f, 5.20f},
                       {2.08f, 4.72f},
                       {2.67f, 4.72f},
                       {2.23f, 4.30f},
                       {2.53f, 4.30f},
                       {2.375f, 3.98f},
                       {3.80f, 7.00f}}),
          aim(2.95f, -1.5f, 0)};
}

Scene takeout_with_stones(int stones_in_play) {
  std::vector<StonePosition> stones = {{2.375f, 4.88f}};
  // stones_in_play ranges from 1 to 15, which reads kSideStones[0] to kSideStones[13], all 14 of
  // its entries.
  for (int i = 1; i < stones_in_play; ++i)
    stones.push_back(kSideStones[static_cast<size_t>(i - 1)]);
  return {"takeout with " + std::to_string(stones_in_play) + " stones", with_stones(stones),
          aim(2.8f, 0.5f, 0)};
}

Scene draw_into_stack(int count) {
  // All stones share one point, so every pair overlaps fully.
  const std::vector<StonePosition> stack(static_cast<size_t>(count), StonePosition{2.375f, 4.88f});
  return {"draw into " + std::to_string(count) + " stacked stones", with_stones(stack),
          aim(2.375f, 4.88f, 0)};
}

Scene draw_pressing_on_row(int count) {
  assert(count >= 1 && count <= 12);
  // The row ends at x = 3.59 whatever its length: the draw meets its last stone.
  std::vector<StonePosition> row;
  // The step of 0.29 is twice the 0.145 radius, so neighbours touch. With count 3, i runs from 9
  // to 11, giving x = 3.01, 3.30 and 3.59.
  for (int i = 12 - count; i < 12; ++i)
    row.push_back({0.4f + 0.29f * static_cast<float>(i), 4.88f});
  return {"draw pressing on a row of " + std::to_string(count), with_stones(row),
          ShotVelocity{0.201499343f, -2.11178255f, 1}};
}

std::vector<StonePosition> touching_ring(int count) {
  // The chord between neighbours is 2 r sin(pi / count), and this r makes it equal to 2 *
  // kStoneRadius. count must be at least 2.
  const double radius = rules::sheet::kStoneRadius / std::sin(M_PI / count);
  std::vector<StonePosition> ring;
  ring.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const double angle = 2 * M_PI * i / count;
    ring.push_back({static_cast<float>(rules::sheet::kTeeX + radius * std::cos(angle)),
                    static_cast<float>(rules::sheet::kTeeY + radius * std::sin(angle))});
  }
  return ring;
}

std::vector<StonePosition> touching_square() {
  std::vector<StonePosition> square;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4 && square.size() < 15; ++column)
      square.push_back({static_cast<float>(1.94 + 2 * rules::sheet::kStoneRadius * column),
                        static_cast<float>(4.45 + 2 * rules::sheet::kStoneRadius * row)});
  return square;
}

std::vector<StonePosition> touching_hexagon() {
  // Offset rows that touch are sqrt(3) radii apart. Odd rows also shift one radius along x.
  const double row_height = 2 * rules::sheet::kStoneRadius * std::sqrt(3.0) / 2;
  std::vector<StonePosition> packed;
  // Rows of 4, 4, 4 and 3 give the 15 stones.
  for (int row = 0; packed.size() < 15; ++row)
    for (int column = 0; column < 4 && packed.size() < 15; ++column)
      packed.push_back({static_cast<float>(1.9 + 2 * rules::sheet::kStoneRadius * column +
                                           (row % 2) * rules::sheet::kStoneRadius),
                        static_cast<float>(4.3 + row_height * row)});
  return packed;
}

std::vector<StonePosition> touching_line(int count, double x, double y, double degrees) {
  // Consecutive centres are one stone diameter apart along the given direction, so each stone
  // touches the next.
  const double step = 2 * rules::sheet::kStoneRadius;
  const double angle = degrees * M_PI / 180;
  std::vector<StonePosition> line;
  line.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    line.push_back({static_cast<float>(x + step * i * std::cos(angle)),
                    static_cast<float>(y + step * i * std::sin(angle))});
  return line;
}

Scene draw_along_touching_square() {
  return {"draw curling along a square of 15", with_stones(touching_square()),
          ShotVelocity{-0.0764487311f, -2.13440013f, 0}};
}

Scene draw_jamming_touching_ring() {
  return {"draw jamming a ring of 15", with_stones(touching_ring(15)),
          ShotVelocity{0.150608301f, -2.12157035f, 1}};
}

// Only the four fixed scenes are included; the growth, stack and touching scenes are left out.
std::vector<Scene> benchmark_scenes() {
  return {draw_into_empty_house(), draw_past_eight_stones(), takeout_among_eight(),
          hit_into_cluster()};
}

}  // namespace scenes
