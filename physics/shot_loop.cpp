#include "physics/shot_loop.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>

#include "physics/contact.h"
#include "physics/out_of_play.h"
#include "physics/step_bounds.h"
#include "rules/sheet.h"

namespace curlsim {
namespace {

// Contact passes within one iteration: a hit can set a stone moving against
// a third one that it already touches, so the passes repeat until none
// exchanges an impulse. A chain of touching stones needs about one pass a
// stone; the cap only bounds the work of hostile piles, whose remaining
// contacts the next iteration takes up.
constexpr int kContactPasses = 64;

// Contacts that one pair of stones may exchange in a shot when one of the two
// was given overlapping another stone. A pile given on one spot comes apart
// into stones that keep touching at walking pace, each touch a tiny impulse
// at every step; after this many the pair no longer touches for the rest of
// the shot, which bounds such piles to a few dozen collisions. Pairs of
// stones that were given apart keep every contact: a stone curling along
// another at rest may touch it thousands of times in a shot of play, and
// records hold exactly those results. Their work is bounded by the
// iteration cap.
constexpr int kContactsPerPair = 3;

constexpr uint32_t bit(int i) { return 1u << i; }
constexpr uint32_t bits_below(int i) { return bit(i) - 1u; }
constexpr uint32_t bits_above(int i) { return ~((bit(i) << 1) - 1u); }

// Pairs of stones as a symmetric bit matrix: bit j of row i is pair (i, j).
struct PairSet {
  std::array<uint32_t, kStoneCount> rows{};
  void add(int i, int j) {
    rows[i] |= bit(j);
    rows[j] |= bit(i);
  }
  void remove(int i, int j) {
    rows[i] &= ~bit(j);
    rows[j] &= ~bit(i);
  }
  void remove_all_of(int k) {
    rows[k] = 0;
    for (uint32_t& row : rows) row &= ~bit(k);
  }
  bool has(int i, int j) const { return (rows[i] >> j & 1u) != 0; }
  // Every stone that belongs to a pair of the set.
  uint32_t members() const {
    uint32_t any = 0;
    for (uint32_t row : rows) any |= row;
    return any;
  }
  bool empty() const { return members() == 0; }
};

double squared_distance(const Kinematics& a, const Kinematics& b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  return dx * dx + dy * dy;
}

constexpr double kOverlapDistance = 2.0 * sheet::kStoneRadius - kOverlapAllowance;

// Pairs in play whose centres lie closer than kOverlapDistance.
PairSet overlapping_pairs(const Scene& scene) {
  PairSet pairs;
  for (uint32_t rest = scene.in_play; rest != 0; rest &= rest - 1) {
    const int i = std::countr_zero(rest);
    const Kinematics& a = scene.stones[i].now;
    for (uint32_t others = rest & (rest - 1); others != 0; others &= others - 1) {
      const int j = std::countr_zero(others);
      const Kinematics& b = scene.stones[j].now;
      // Most pairs are that far apart along the sheet alone (a cheap test
      // that never disagrees with the full one).
      if (std::fabs(b.y - a.y) >= kOverlapDistance) continue;
      if (squared_distance(a, b) < kOverlapDistance * kOverlapDistance) pairs.add(i, j);
    }
  }
  return pairs;
}

}  // namespace

void Scene::place_at_rest(int i, double x, double y) {
  curlsim::place_at_rest(stones[i], x, y);
  in_play |= bit(i);
}

void Scene::release(int i, double x, double y, double vx, double vy, int spin) {
  set_moving(stones[i], x, y, vx, vy, spin, 0.0);
  in_play |= bit(i);
  thrown = i;
}

namespace {

// Simulation's loop tells no one: with this observer every call to it
// compiles away, and the loop is the same code as without any.
struct NoObserver {
  void started(const Scene&) {}
  void collided(double, int, int, const Scene&) {}
  void left_play(double, int) {}
  void leaves_play_untouched(double, int) {}
  void removed_at_rest(int) {}
};

template <typename Observer>
ShotOutcome run_shot_told(Scene& scene, double time_limit, int iteration_cap, Observer& observer) {
  assert(scene.thrown >= 0 && scene.thrown < kStoneCount && scene.is_in_play(scene.thrown));
  observer.started(scene);
  Stone* const stones = scene.stones;
  uint32_t& in_play = scene.in_play;
  uint32_t moving = 0;
  for (uint32_t rest = in_play; rest != 0; rest &= rest - 1) {
    const int i = std::countr_zero(rest);
    if (stones[i].now.moving) moving |= bit(i);
  }

  ShotOutcome outcome;
  bool thrown_hit = false;
  double t = 0.0;
  // Pairs and stones that their remaining paths keep apart from each other
  // and from every line. Remaining paths only shrink, so this holds until a
  // contact changes one of the stones' motion.
  PairSet apart;
  uint32_t clear_of_lines = 0;
  // Stones given overlapping: no contact between them until they come apart.
  PairSet overlapping = overlapping_pairs(scene);
  bool any_overlapping = !overlapping.empty();
  // Stones given overlapping some stone: their pairs have a contact budget.
  const uint32_t piled = overlapping.members();
  // Such pairs that have touched once, twice, and kContactsPerPair times.
  PairSet touched_once, touched_twice, spent;
  static_assert(kContactsPerPair == 3);

  const auto motion_changed = [&](int k) {
    apart.remove_all_of(k);
    clear_of_lines &= ~bit(k);
  };
  // The stones that moving stone i is checked against: every other stone in
  // play but the moving ones before it (they check against i themselves),
  // less the pairs known apart and the overlapping ones.
  const auto partners_of = [&](int i) {
    return in_play & ~bit(i) & ~(moving & bits_below(i)) & ~apart.rows[i] &
           ~(overlapping.rows[i] | spent.rows[i]);
  };

  // Whether every pair of a moving stone with another stone is apart.
  const auto all_apart = [&](uint32_t movers) {
    for (; movers != 0; movers &= movers - 1) {
      const int i = std::countr_zero(movers);
      if ((in_play & ~bit(i) & ~apart.rows[i] & ~spent.rows[i]) != 0) return false;
    }
    return true;
  };

  outcome.end = ShotEnd::kWorkCap;
  for (; outcome.iterations < iteration_cap; ++outcome.iterations) {
    // Step 1. A moving stone that has reached a line leaves play.
    for (uint32_t m = moving; m != 0; m &= m - 1) {
      const int i = std::countr_zero(m);
      if (leaves_play(stones[i].now)) {
        in_play &= ~bit(i);
        moving &= ~bit(i);
        observer.left_play(t, i);
      }
    }

    // Step 2. Stones given overlapping that have come apart touch from now on.
    if (any_overlapping) {
      for (int i = 0; i < kStoneCount; ++i) {
        for (uint32_t m = overlapping.rows[i] & bits_above(i); m != 0; m &= m - 1) {
          const int j = std::countr_zero(m);
          const bool in = (in_play & bit(i)) && (in_play & bit(j));
          if (!in || squared_distance(stones[i].now, stones[j].now) >=
                         4.0 * sheet::kStoneRadius * sheet::kStoneRadius)
            overlapping.remove(i, j);
        }
      }
      any_overlapping = !overlapping.empty();
    }

    // Step 3. Contacts: every touching, approaching pair exchanges its
    // impulse, moving stones in index order, each against its partners in
    // index order; repeat while a pass exchanged any.
    for (int pass = 0; pass < kContactPasses; ++pass) {
      bool any = false;
      for (uint32_t left = moving; left != 0;) {
        const int i = std::countr_zero(left);
        Stone& a = stones[i];
        uint32_t partners = partners_of(i);
        while (partners != 0) {
          const int j = std::countr_zero(partners);
          partners &= partners - 1;
          Stone& b = stones[j];
          if (!exchange_impulse(a.now, b.now)) continue;
          any = true;
          ++outcome.collisions;
          if (i == scene.thrown || j == scene.thrown) thrown_hit = true;
          // Only pairs with a piled stone spend (see kContactsPerPair).
          if ((piled & (bit(i) | bit(j))) != 0) {
            if (touched_twice.has(i, j)) {
              spent.add(i, j);
            } else if (touched_once.has(i, j)) {
              touched_twice.add(i, j);
            } else {
              touched_once.add(i, j);
            }
          }
          // The striker keeps its spin; a stone set moving from rest has none.
          const int b_spin = (moving & bit(j)) != 0 ? b.motion.spin : 0;
          set_moving(a, a.now.x, a.now.y, a.now.vx, a.now.vy, a.motion.spin, t);
          set_moving(b, b.now.x, b.now.y, b.now.vx, b.now.vy, b_spin, t);
          moving = (moving & ~(bit(i) | bit(j))) | (a.now.moving ? bit(i) : 0u) |
                   (b.now.moving ? bit(j) : 0u);
          motion_changed(i);
          motion_changed(j);
          observer.collided(t, i, j, scene);
          if (!a.now.moving) break;
          partners = partners_of(i) & bits_above(j);
        }
        // Stones set moving during this pass before i wait for the next one.
        left = moving & bits_above(i);
      }
      if (!any) break;
    }

    // Step 4. The longest step that provably skips no contact and no line.
    if (moving == 0) {
      outcome.end = ShotEnd::kAtRest;
      break;
    }
    double step = kInfinity;
    double last_stop = t;
    for (uint32_t m = moving; m != 0; m &= m - 1) {
      const int i = std::countr_zero(m);
      const Stone& a = stones[i];
      last_stop = std::max(last_stop, a.motion.stop_time);
      if ((clear_of_lines & bit(i)) == 0) {
        const double clear = time_clear_of_lines(a, step);
        if (clear == kInfinity) clear_of_lines |= bit(i);
        step = std::min(step, clear);
      }
      for (uint32_t p = partners_of(i); p != 0; p &= p - 1) {
        const int j = std::countr_zero(p);
        const double clear = time_apart(a, stones[j], step);
        if (clear == kInfinity) apart.add(i, j);
        step = std::min(step, clear);
      }
    }
    // Step 5. Once every moving stone is apart from every other stone, no
    // contact can happen any more in this shot: a stone whose path cannot
    // reach a line, or runs straight, ends at its rest point or out of play,
    // and needs no more steps.
    if (time_limit < 0.0 && !any_overlapping && all_apart(moving)) {
      for (uint32_t m = moving; m != 0; m &= m - 1) {
        const int i = std::countr_zero(m);
        const Fate fate = fate_when_untouched(stones[i].motion, (clear_of_lines & bit(i)) != 0);
        if (fate == Fate::kUndecided) continue;
        moving &= ~bit(i);
        if (fate == Fate::kLeavesPlay) {
          in_play &= ~bit(i);
          observer.leaves_play_untouched(t, i);
        } else {
          advance_to(stones[i], stones[i].motion.stop_time);
        }
      }
      if (moving == 0) {
        outcome.end = ShotEnd::kAtRest;
        break;
      }
    }

    double next = step == kInfinity ? last_stop : t + std::max(step, 0.0);
    const bool limit_reached = time_limit >= 0.0 && next >= time_limit;
    if (limit_reached) next = time_limit;

    // Step 6. Every moving stone to the end of the step, in closed form.
    for (uint32_t m = moving; m != 0; m &= m - 1) {
      const int i = std::countr_zero(m);
      advance_to(stones[i], next);
      if (!stones[i].now.moving) moving &= ~bit(i);
    }
    t = next;
    if (limit_reached) {
      outcome.end = ShotEnd::kTimeLimit;
      break;
    }
  }

  // The last step may have brought every stone to rest just as the cap came.
  if (outcome.end == ShotEnd::kWorkCap && moving == 0) outcome.end = ShotEnd::kAtRest;

  // Step 7. Lines once more for the stones that are still moving: the loop
  // may have stopped right after a step that took one onto a line.
  for (uint32_t m = moving; m != 0; m &= m - 1) {
    const int i = std::countr_zero(m);
    if (leaves_play(stones[i].now)) {
      in_play &= ~bit(i);
      observer.left_play(t, i);
    }
  }

  // Step 8. The thrown stone that rests short of the far hog line without
  // having hit a stone leaves play.
  const int thrown = scene.thrown;
  if (scene.is_in_play(thrown) && (moving & bit(thrown)) == 0 && !thrown_hit &&
      short_of_far_hog_line(stones[thrown].now.y)) {
    in_play &= ~bit(thrown);
    observer.removed_at_rest(thrown);
  }
  outcome.time = t;
  return outcome;
}

}  // namespace

// Flattened: the step bounds, the contact step and the motion law inline
// into this loop, as they did when it was their only caller (the traced loop
// below calls them too, which would otherwise leave them out of line).
[[gnu::flatten]] ShotOutcome run_shot(Scene& scene, double time_limit, int iteration_cap) {
  NoObserver none;
  return run_shot_told(scene, time_limit, iteration_cap, none);
}

ShotOutcome run_shot(Scene& scene, double time_limit, int iteration_cap, ShotObserver& observer) {
  return run_shot_told(scene, time_limit, iteration_cap, observer);
}

}  // namespace curlsim
