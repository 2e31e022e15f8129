// Stones given touching one another: rows, rings and clusters that a shot
// presses on or drives into. Such input costs bounded work, and leaves the
// stones where stones can be.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "curlsim/simulator.h"
#include "physics/play_shot.h"
#include "rules/sheet.h"
#include "tests/support/scenes.h"

namespace {

// Every stone written is out of play at (0, 0) or on the sheet, and no two
// stones in play overlap by more than the rounding of float positions.
void expect_sane_stones(const GameState& state, const std::string& what) {
  for (int i = 0; i < state.shot_num; ++i) {
    const StonePosition a = state.stones[i];
    ASSERT_TRUE(std::isfinite(a.x) && std::isfinite(a.y)) << what << " stone " << i;
    if (sheet::IsOutOfPlay(a)) continue;
    EXPECT_GT(a.x, 0.0f) << what << " stone " << i;
    EXPECT_LT(a.x, static_cast<float>(sheet::kWidth)) << what << " stone " << i;
    for (int j = i + 1; j < state.shot_num; ++j) {
      const StonePosition b = state.stones[j];
      if (sheet::IsOutOfPlay(b)) continue;
      EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 2 * sheet::kStoneRadius - 1e-5)
          << what << " stones " << i << " and " << j;
    }
  }
}

TEST(TouchingStones, DrawPressingOnARowTouchesItAboutOnceAStep) {
  // The draw curls along the row's last stone, touching it at every step.
  // Each touch leaves that stone creeping against its neighbour; were the
  // creep passed on, every step would cost a contact per pair of the row, and
  // more per pass (a row of 12: 66 a step).
  for (int count : {3, 10, 11, 12}) {
    const scenes::Scene scene = scenes::draw_pressing_on_row(count);
    GameState state = scene.state;
    const curlsim::ShotOutcome outcome = curlsim::play_shot(state, scene.shot, -1);
    ASSERT_GE(outcome.iterations, 1000) << scene.name << ": the draw no longer presses on the row";
    EXPECT_EQ(outcome.end, curlsim::ShotEnd::kAtRest) << scene.name;
    EXPECT_LE(outcome.collisions, 2 * outcome.iterations) << scene.name;
    EXPECT_EQ(state.shot_num, count + 1) << scene.name;
    expect_sane_stones(state, scene.name);
    // The C surface gives the same count and the same bytes.
    GameState again = scene.state;
    EXPECT_EQ(Simulation(&again, scene.shot, 0.0f, 0, -1), outcome.collisions) << scene.name;
    EXPECT_EQ(std::memcmp(&again, &state, sizeof state), 0) << scene.name;
  }
}

// Stones in play from index 0, as a layout builder returns them.
using Layout = std::vector<StonePosition>;

// n stones around the tee, each touching its two neighbours.
Layout ring_of(int n) {
  const double radius = sheet::kStoneRadius / std::sin(M_PI / n);
  Layout ring;
  for (int i = 0; i < n; ++i) {
    const double angle = 2 * M_PI * i / n;
    ring.push_back({static_cast<float>(sheet::kTeeX + radius * std::cos(angle)),
                    static_cast<float>(sheet::kTeeY + radius * std::sin(angle))});
  }
  return ring;
}

// Fifteen stones of a 4 x 4 square, each touching those beside, above and below.
Layout square_cluster() {
  Layout square;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4 && square.size() < 15; ++column)
      square.push_back({static_cast<float>(1.94 + 2 * sheet::kStoneRadius * column),
                        static_cast<float>(4.45 + 2 * sheet::kStoneRadius * row)});
  return square;
}

// Fifteen stones packed in offset rows, each touching up to six others.
Layout hexagonal_cluster() {
  const double row_height = 2 * sheet::kStoneRadius * std::sqrt(3.0) / 2;
  Layout packed;
  for (int row = 0; packed.size() < 15; ++row)
    for (int column = 0; column < 4 && packed.size() < 15; ++column)
      packed.push_back({static_cast<float>(1.9 + 2 * sheet::kStoneRadius * column +
                                           (row % 2) * sheet::kStoneRadius),
                        static_cast<float>(4.3 + row_height * row)});
  return packed;
}

// n stones touching along a line from (x, y) at `degrees` to the x axis.
Layout line_of(int n, double x, double y, double degrees) {
  const double step = 2 * sheet::kStoneRadius;
  const double angle = degrees * M_PI / 180;
  Layout line;
  for (int i = 0; i < n; ++i)
    line.push_back({static_cast<float>(x + step * i * std::cos(angle)),
                    static_cast<float>(y + step * i * std::sin(angle))});
  return line;
}

TEST(TouchingStones, HostileLayoutsEndWithinTheWorkCap) {
  // Shots found by a sweep of draws and hits over each layout, among the
  // costliest for it. Jammed stones that move as one at walking pace touch
  // at every step, several pairs at once, until the collision cap stops
  // them; the others come to rest.
  struct Case {
    const char* what;
    Layout stones;
    ShotVelocity shot;
    curlsim::ShotEnd end;
  };
  const Case cases[] = {
      {"ring of 15, jammed by a draw",
       ring_of(15),
       {0.150608301f, -2.12157035f, 1},
       curlsim::ShotEnd::kWorkCap},
      {"ring of 15, jammed from the other side",
       ring_of(15),
       {-0.0282199197f, -2.11833453f, 0},
       curlsim::ShotEnd::kWorkCap},
      {"ring of 12, a draw to it", ring_of(12), {0.0f, -2.3f, 1}, curlsim::ShotEnd::kAtRest},
      {"square cluster, a draw curling along it",
       square_cluster(),
       {0.112855881f, -2.11134338f, 1},
       curlsim::ShotEnd::kAtRest},
      {"hexagonal cluster, a draw curling along it",
       hexagonal_cluster(),
       {0.0880956054f, -2.12925792f, 1},
       curlsim::ShotEnd::kAtRest},
      {"diagonal line of 5, a draw curling along it",
       line_of(5, 1.0, 3.4, 45),
       {0.0588943772f, -2.13870239f, 1},
       curlsim::ShotEnd::kAtRest},
      {"line of 15 down the centre, hit at 6 m/s",
       line_of(15, sheet::kTeeX, 4.0, 90),
       {0.0f, -6.0f, 0},
       curlsim::ShotEnd::kAtRest},
  };
  for (const Case& c : cases) {
    const GameState before = scenes::with_stones(c.stones);
    GameState state = before;
    const curlsim::ShotOutcome outcome = curlsim::play_shot(state, c.shot, -1);
    EXPECT_EQ(outcome.end, c.end) << c.what;
    EXPECT_LE(outcome.iterations, curlsim::kIterationCap) << c.what;
    // The cap stops the loop after the iteration that reached it, whose
    // contacts are a few dozen at most here.
    EXPECT_LT(outcome.collisions, curlsim::kCollisionCap + 100) << c.what;
    if (c.end == curlsim::ShotEnd::kWorkCap) {
      EXPECT_GE(outcome.collisions, curlsim::kCollisionCap) << c.what;
    }
    EXPECT_EQ(state.shot_num, before.shot_num + 1) << c.what;
    expect_sane_stones(state, c.what);
    // The C surface: the count, or -2 at the work cap, and the same bytes.
    GameState again = before;
    const int expected = outcome.end == curlsim::ShotEnd::kWorkCap ? -2 : outcome.collisions;
    EXPECT_EQ(Simulation(&again, c.shot, 0.0f, 0, -1), expected) << c.what;
    EXPECT_EQ(std::memcmp(&again, &state, sizeof state), 0) << c.what;
  }
}

}  // namespace
