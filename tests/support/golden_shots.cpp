/*
 * Builds two fixed sets of shots and folds the library's results for them into one FNV-1a hash.
 * shots() seeds a single Generator and calls make_shot 400 times in order, so each shot depends on
 * every draw made before it. played_shots() turns the kPlayedShots table into states with
 * velocities. hash_of_results runs CreateShot and Simulation on each generated shot, then
 * Simulation on each played shot. It feeds the velocity, the return value and the whole state left
 * behind into the hash, in that order. Changing a range, the order of draws or the order of
 * hashing changes the value hash_of_results returns.
 */
#include "tests/support/golden_shots.h"

#include <cstring>

namespace golden {
namespace {

// The shot count is also the number of make_shot calls on the shared generator, so changing it
// changes which numbers later code draws.
constexpr int kShots = 400;
constexpr double kRadius = 0.145;
// The test in clear_of_others needs centres at least 2 * 0.145 + 0.01 = 0.30 apart.
constexpr float kMinimumGap = 0.01f;  // between stones: none overlap or touch

// A 32-bit linear congruential generator; `below(n)` is uniform enough here.
struct Generator {
  uint32_t state;
  uint32_t next() {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every build.
    state = state * 1664525u + 1013904223u;
    // Only the upper 24 bits are returned, because the low bits of this recurrence repeat with
    // short periods.
    return state >> 8;
  }
  // The modulo keeps n below 2^24, so each result fits in the 24 bits that next returns.
  uint32_t below(uint32_t n) { return next() % n; }
  // lo + k * step for k in 0..count-1, in single precision.
  float grid(float lo, float step, uint32_t count) {
    // The float multiply is exact enough to repeat across builds. For example, grid(0.4f, 0.01f,
    // 396) ranges from 0.4 to about 4.35.
    return lo + static_cast<float>(below(count)) * step;
  }
};

// A candidate is checked only against stones 0 to count - 1, which are the ones already placed for
// this state.
bool clear_of_others(const GameState& state, int count, StonePosition s) {
  for (int i = 0; i < count; ++i) {
    const StonePosition o = state.stones[i];
    const double dx = static_cast<double>(o.x) - s.x;
    const double dy = static_cast<double>(o.y) - s.y;
    const double limit = 2.0 * kRadius + kMinimumGap;
    // Distances are compared squared, in double, which avoids a sqrt call.
    if (dx * dx + dy * dy < limit * limit) return false;
  }
  return true;
}

// Every value in the shot comes from g, in a fixed order of calls, and n only decides whether a
// time limit is drawn.
Shot make_shot(Generator& g, int n) {
  Shot shot{};
  GameState& state = shot.state;
  // shot_num is 0 to 15, so stones[shot_num] always names a slot for the thrown stone.
  state.shot_num = static_cast<int32_t>(g.below(16));
  state.current_end = static_cast<int32_t>(g.below(10));
  state.last_end = 9;
  state.turn_flag = static_cast<uint8_t>(g.below(2));
  for (int i = 0; i < state.shot_num; ++i) {
    // This draw is made before the placement attempts, so a skipped stone still consumes one
    // number.
    if (g.below(8) == 0) continue;  // out of play: stays at (0, 0)
    // Mostly in and around the house, some out to the hog line; a few over
    // the back line or the side lines, which the library removes.
    for (int attempt = 0; attempt < 50; ++attempt) {
      // One candidate in four covers the wide band, with x from 0.05 to 4.70 and y from 2.6 to
      // 11.59. The rest cover x from 0.4 to 4.35 and y from 3.0 to 6.99.
      const StonePosition s =
          g.below(4) == 0 ? StonePosition{g.grid(0.05f, 0.01f, 466), g.grid(2.6f, 0.01f, 900)}
                          : StonePosition{g.grid(0.4f, 0.01f, 396), g.grid(3.0f, 0.01f, 400)};
      // If all 50 attempts collide, the stone stays at (0, 0) and so is out of play.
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
  // A state with no stones also takes the draw branch, because the hit branch draws
  // below(shot_num) and would take a modulo by zero.
  if (kind == 0 || state.shot_num == 0) {  // a draw into the house
    t.x = g.grid(0.6f, 0.01f, 356);
    t.y = g.grid(3.2f, 0.01f, 400);
  } else if (kind == 1) {  // a guard
    t.x = g.grid(1.0f, 0.01f, 276);
    t.y = g.grid(7.0f, 0.01f, 400);
  } else {  // aimed through a stone: a hit, a takeout or a raise
    const StonePosition s = state.stones[g.below(static_cast<uint32_t>(state.shot_num))];
    // A chosen stone at (0, 0) is out of play, so the shot aims at (2.375, 4.88) instead.
    const StonePosition at = (s.x == 0.0f && s.y == 0.0f) ? StonePosition{2.375f, 4.88f} : s;
    t.x = at.x + g.grid(-0.6f, 0.01f, 121);
    // The offset is subtracted, so the target lies from 0.5 beyond the stone to 6.49 short of it
    // along y.
    t.y = at.y - g.grid(-0.5f, 0.01f, 700);
  }
  // A few shots stop part way, as a viewer asks for them.
  shot.time_limit_ms = n % 25 == 7 ? static_cast<int32_t>(g.below(30000)) : -1;
  // The time limit goes to n = 7, 32, ..., 382, which is 16 of the 400 shots. Other shots draw
  // nothing here, because only the chosen branch of the conditional runs.
  return shot;
}

uint64_t fnv1a(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    // Each byte is XORed in first and then multiplied by the 64-bit FNV prime, which is the FNV-1a
    // order.
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Each played shot: its end and shot number, the velocity played, and the
// stones before it (0 to shot - 1; {} is out of play), as float literals
// that convert exactly. Stone 9 of the third, (1, 9), touches stone 7 four
// thousand times as it curls along it.
struct PlayedShotText {
  int32_t end;
  int32_t shot;
  ShotVelocity velocity;
  // Entries missing from the table are value-initialised to {0, 0}, so they are out of play.
  StonePosition stones[16];
};

// Each entry lists no more stones than its shot number. The values are float literals so they
// convert exactly.
const PlayedShotText kPlayedShots[] = {
    {6,
     6,
     {0.09366557f, -2.1180232f, 1},
     {{3.0958438f, 3.161834f},
      {0.97023493f, 4.95163f},
      {3.062918f, 3.6082358f},
      {1.6908607f, 4.686794f},
      {3.301583f, 4.5558066f},
      {2.1468284f, 4.9302416f}}},
    {7,
     11,
     {0.08834426f, -2.1154459f, 1},
     {{3.8218231f, 4.3893967f},
      {2.1524653f, 4.5724225f},
      {1.3001683f, 6.1577277f},
      {},
      {2.56619f, 4.5444627f},
      {2.1664548f, 4.915493f},
      {},
      {2.4940655f, 4.8256526f},
      {},
      {2.9686408f, 5.5665946f},
      {1.2368455f, 3.5382602f}}},
    {1,
     9,
     {-0.07908239f, -2.1123042f, 0},
     {{1.1507105f, 4.770132f},
      {1.6094073f, 5.8843703f},
      {1.9528685f, 3.2002215f},
      {3.0777411f, 6.717213f},
      {2.6276336f, 3.6732402f},
      {2.7135472f, 4.820918f},
      {},
      {2.5993085f, 5.088549f},
      {2.1104782f, 5.03236f}}},
    {3,
     15,
     {0.09244936f, -2.1190915f, 1},
     {{3.801456f, 3.4330983f},
      {},
      {1.3174078f, 4.7279496f},
      {},
      {1.1617717f, 3.2447276f},
      {1.979803f, 4.609018f},
      {3.379052f, 4.9024086f},
      {2.5210419f, 4.3717794f},
      {0.40064102f, 5.6785526f},
      {1.8499836f, 5.1494026f},
      {3.6853712f, 5.8015766f},
      {2.1245482f, 5.246434f},
      {3.0930154f, 4.049021f},
      {2.2023726f, 6.4982696f},
      {2.7264493f, 5.3118463f}}},
    {0,
     13,
     {-0.08645537f, -2.1138487f, 0},
     {{2.873056f, 4.4573812f},
      {0.21589698f, 4.026148f},
      {2.6954932f, 4.934821f},
      {1.4770191f, 3.970946f},
      {2.867348f, 5.595501f},
      {4.532644f, 4.406845f},
      {2.506312f, 4.232849f},
      {1.5821248f, 3.3600836f},
      {2.5954366f, 5.2071285f},
      {2.432331f, 5.9076376f},
      {1.6594976f, 5.5755677f},
      {2.2401958f, 6.8838067f},
      {3.1895025f, 5.4374228f}}},
    {6,
     10,
     {0.091718085f, -2.119126f, 1},
     {{},
      {},
      {1.5426165f, 3.1747344f},
      {},
      {},
      {2.975336f, 4.5475163f},
      {2.7541926f, 5.374479f},
      {2.6420403f, 5.0449257f},
      {1.8810241f, 5.785841f},
      {1.9594345f, 5.2346044f}}},
    {8,
     15,
     {0.08320972f, -2.1207433f, 1},
     {{1.6739011f, 4.94208f},
      {0.44561696f, 4.246489f},
      {1.613125f, 5.2494793f},
      {2.2920344f, 3.3230777f},
      {3.418546f, 6.649534f},
      {3.6350627f, 3.2960186f},
      {1.5526f, 3.6510575f},
      {2.4435155f, 4.271055f},
      {3.5137658f, 3.8919353f},
      {1.8960962f, 5.879875f},
      {},
      {3.0506f, 4.8392887f},
      {},
      {3.0594466f, 5.6424646f},
      {2.0078175f, 4.8690805f}}},
    {7,
     6,
     {-0.11324544f, -2.1118324f, 0},
     {{},
      {2.6682832f, 5.0559516f},
      {1.0912708f, 3.054221f},
      {2.1693244f, 4.5623703f},
      {},
      {2.3419392f, 5.062071f}}},
    {6,
     7,
     {0.089929014f, -2.118178f, 1},
     {{1.1561302f, 5.6274476f},
      {},
      {3.4800792f, 3.9042137f},
      {1.9935769f, 4.507262f},
      {1.2822961f, 4.678538f},
      {2.179446f, 4.7310886f},
      {4.2658105f, 5.136241f}}},
    {9,
     13,
     {-0.015464582f, -2.245088f, 0},
     {{0.9838073f, 3.0972128f},
      {3.2911863f, 3.952493f},
      {1.894916f, 3.9060364f},
      {3.1913605f, 5.0608745f},
      {4.181774f, 3.9168024f},
      {1.9023434f, 3.6007729f},
      {1.9446298f, 7.2567677f},
      {0.9668596f, 4.2408895f},
      {},
      {2.0461571f, 4.153606f},
      {},
      {1.3182374f, 4.1130347f},
      {3.051742f, 4.4272885f}}},
};

}  // namespace

std::vector<Shot> shots() {
  // Every call restarts from the same seed, so repeated calls return identical sets.
  Generator g{20261212u};
  std::vector<Shot> all;
  all.reserve(kShots);
  for (int n = 0; n < kShots; ++n) all.push_back(make_shot(g, n));
  return all;
}

std::vector<PlayedShot> played_shots() {
  std::vector<PlayedShot> all;
  for (const PlayedShotText& text : kPlayedShots) {
    PlayedShot shot{};
    shot.state.shot_num = text.shot;
    shot.state.current_end = text.end;
    shot.state.last_end = 9;
    // The memcpy copies all 16 positions, including the zero ones, while turn_flag stays 0 from
    // value-initialisation.
    std::memcpy(shot.state.stones, text.stones, sizeof text.stones);
    shot.velocity = text.velocity;
    all.push_back(shot);
  }
  return all;
}

uint64_t hash_of_results() {
  // The chain starts from the standard 64-bit FNV offset basis.
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const Shot& shot : shots()) {
    ShotVelocity velocity{};
    CreateShot(shot.target, &velocity);
    // The velocity is hashed field by field, so only the bytes of vx, vy and curl enter the hash.
    hash = fnv1a(hash, &velocity.vx, sizeof velocity.vx);
    hash = fnv1a(hash, &velocity.vy, sizeof velocity.vy);
    hash = fnv1a(hash, &velocity.curl, sizeof velocity.curl);
    // The copy leaves shots() data untouched; Simulation writes the state through the pointer.
    GameState state = shot.state;
    const int32_t result = Simulation(&state, velocity, 0.0f, 0, shot.time_limit_ms);
    hash = fnv1a(hash, &result, sizeof result);
    hash = fnv1a(hash, &state, sizeof state);
  }
  for (const PlayedShot& shot : played_shots()) {
    GameState state = shot.state;
    // Played shots run with no time limit.
    const int32_t result = Simulation(&state, shot.velocity, 0.0f, 0, -1);
    hash = fnv1a(hash, &result, sizeof result);
    hash = fnv1a(hash, &state, sizeof state);
  }
  return hash;
}

}  // namespace golden
