#include "tests/support/golden_shots.h"

#include <cstring>

namespace golden {
namespace {

constexpr int kShots = 400;
constexpr double kRadius = 0.145;
constexpr float kMinimumGap = 0.01f;  // between stones: none overlap or touch

// A 32-bit linear congruential generator; `below(n)` is uniform enough here.
struct Generator {
  uint32_t state;
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  uint32_t below(uint32_t n) { return next() % n; }
  // lo + k * step for k in 0..count-1, in single precision.
  float grid(float lo, float step, uint32_t count) {
    return lo + static_cast<float>(below(count)) * step;
  }
};

bool clear_of_others(const GameState& state, int count, StonePosition s) {
  for (int i = 0; i < count; ++i) {
    const StonePosition o = state.stones[i];
    const double dx = static_cast<double>(o.x) - s.x;
    const double dy = static_cast<double>(o.y) - s.y;
    const double limit = 2.0 * kRadius + kMinimumGap;
    if (dx * dx + dy * dy < limit * limit) return false;
  }
  return true;
}

Shot make_shot(Generator& g, int n) {
  Shot shot{};
  GameState& state = shot.state;
  state.shot_num = static_cast<int32_t>(g.below(16));
  state.current_end = static_cast<int32_t>(g.below(10));
  state.last_end = 9;
  state.turn_flag = static_cast<uint8_t>(g.below(2));
  for (int i = 0; i < state.shot_num; ++i) {
    if (g.below(8) == 0) continue;  // out of play: stays at (0, 0)
    // Mostly in and around the house, some out to the hog line; a few over
    // the back line or the side lines, which the library removes.
    for (int attempt = 0; attempt < 50; ++attempt) {
      const StonePosition s = g.below(4) == 0
                                  ? StonePosition{g.grid(0.05f, 0.01f, 466), g.grid(2.6f, 0.01f, 900)}
                                  : StonePosition{g.grid(0.4f, 0.01f, 396), g.grid(3.0f, 0.01f, 400)};
      if (clear_of_others(state, i, s)) {
        state.stones[i] = s;
        break;
      }
    }
  }
  // Stones above shot_num are left alone by the library; give them bytes.
  for (int i = state.shot_num; i < 16; ++i)
    if (g.below(3) == 0) state.stones[i] = {g.grid(0.5f, 0.25f, 16), g.grid(3.0f, 0.5f, 16)};

  ShotTarget& t = shot.target;
  t.curl = static_cast<uint8_t>(g.below(2));
  const int kind = static_cast<int>(g.below(4));
  if (kind == 0 || state.shot_num == 0) {  // a draw into the house
    t.x = g.grid(0.6f, 0.01f, 356);
    t.y = g.grid(3.2f, 0.01f, 400);
  } else if (kind == 1) {  // a guard
    t.x = g.grid(1.0f, 0.01f, 276);
    t.y = g.grid(7.0f, 0.01f, 400);
  } else {  // aimed through a stone: a hit, a takeout or a raise
    const StonePosition s = state.stones[g.below(static_cast<uint32_t>(state.shot_num))];
    const StonePosition at = (s.x == 0.0f && s.y == 0.0f) ? StonePosition{2.375f, 4.88f} : s;
    t.x = at.x + g.grid(-0.6f, 0.01f, 121);
    t.y = at.y - g.grid(-0.5f, 0.01f, 700);
  }
  // A few shots stop part way, as a viewer asks for them.
  shot.time_limit_ms = n % 25 == 7 ? static_cast<int32_t>(g.below(30000)) : -1;
  return shot;
}

uint64_t fnv1a(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace

std::vector<Shot> shots() {
  Generator g{20261212u};
  std::vector<Shot> all;
  all.reserve(kShots);
  for (int n = 0; n < kShots; ++n) all.push_back(make_shot(g, n));
  return all;
}

uint64_t hash_of_results() {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const Shot& shot : shots()) {
    ShotVelocity velocity{};
    CreateShot(shot.target, &velocity);
    hash = fnv1a(hash, &velocity.vx, sizeof velocity.vx);
    hash = fnv1a(hash, &velocity.vy, sizeof velocity.vy);
    hash = fnv1a(hash, &velocity.curl, sizeof velocity.curl);
    GameState state = shot.state;
    const int32_t result = Simulation(&state, velocity, 0.0f, 0, shot.time_limit_ms);
    hash = fnv1a(hash, &result, sizeof result);
    hash = fnv1a(hash, &state, sizeof state);
  }
  return hash;
}

}  // namespace golden
