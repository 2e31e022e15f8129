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

namespace physics {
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

// Below this speed (m/s) friction stops a stone within 4e-11 m (its path is
// v^(2+p) / ((2+p) c)), far inside the contact tolerance. Two such stones
// exchange no impulse: neither could move the other by anything a position
// shows. Without this, a stone pressing on the end of a row of touching
// stones sends a vanishing impulse up and down the row, pass after pass, at
// every step. Every contact of the golden shots has a stone at least twenty
// times faster, so none of them changes.
constexpr double kCreepSpeed = 1e-5;

bool creeps(const Kinematics& k) { return k.speed < kCreepSpeed; }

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

constexpr double kOverlapDistance = 2.0 * rules::sheet::kStoneRadius - kOverlapAllowance;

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
  physics::place_at_rest(stones[i], x, y);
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

// One shot's run: the scene, what the loop knows about its pairs and lines,
// and one function for each step of an iteration.
template <typename Observer>
class ShotRun {
 public:
  ShotRun(Scene& scene, Observer& observer)
      : scene_(scene),
        stones_(scene.stones),
        in_play_(scene.in_play),
        observer_(observer),
        overlapping_(overlapping_pairs(scene)),
        any_overlapping_(!overlapping_.empty()),
        piled_(overlapping_.members()) {
    assert(scene.thrown >= 0 && scene.thrown < kStoneCount && scene.is_in_play(scene.thrown));
    observer_.started(scene);
    for (uint32_t rest = in_play_; rest != 0; rest &= rest - 1) {
      const int i = std::countr_zero(rest);
      if (stones_[i].now.moving) moving_ |= bit(i);
    }
  }

  ShotOutcome run(double time_limit, int iteration_cap) {
    outcome_.end = ShotEnd::kWorkCap;
    for (; outcome_.iterations < iteration_cap; ++outcome_.iterations) {
      // Step 1. A moving stone that has reached a line leaves play.
      leave_play_at_lines();
      // Step 2. Stones given overlapping that have come apart touch from now on.
      if (any_overlapping_) part_overlapping();
      // Step 3. Contacts: every touching, approaching pair exchanges its
      // impulse. Reaching the collision cap stops the shot as the work cap.
      exchange_contacts();
      if (outcome_.collisions >= kCollisionCap) break;
      // Step 4. The longest step that provably skips no contact and no line.
      if (moving_ == 0) {
        outcome_.end = ShotEnd::kAtRest;
        break;
      }
      double last_stop = t_;
      const double step = longest_safe_step(last_stop);
      // Step 5. Once every moving stone is apart from every other stone, no
      // contact can happen any more in this shot: stones whose fate is
      // decided go to it at once.
      if (time_limit < 0.0 && !any_overlapping_ && all_apart() && settle_untouched()) {
        outcome_.end = ShotEnd::kAtRest;
        break;
      }
      double next = step == kInfinity ? last_stop : t_ + std::max(step, 0.0);
      const bool limit_reached = time_limit >= 0.0 && next >= time_limit;
      if (limit_reached) next = time_limit;
      // Step 6. Every moving stone to the end of the step, in closed form.
      advance_all(next);
      if (limit_reached) {
        outcome_.end = ShotEnd::kTimeLimit;
        break;
      }
    }
    // The last step may have brought every stone to rest just as the cap came.
    if (outcome_.end == ShotEnd::kWorkCap && moving_ == 0) outcome_.end = ShotEnd::kAtRest;
    // Step 7. Lines once more for the stones that are still moving: the loop
    // may have stopped right after a step that took one onto a line.
    leave_play_at_lines();
    // Step 8. The thrown stone that rests short of the far hog line without
    // having hit a stone leaves play.
    remove_thrown_short_of_hog_line();
    outcome_.time = t_;
    return outcome_;
  }

 private:
  void leave_play_at_lines() {
    for (uint32_t m = moving_; m != 0; m &= m - 1) {
      const int i = std::countr_zero(m);
      if (leaves_play(stones_[i].now)) {
        in_play_ &= ~bit(i);
        moving_ &= ~bit(i);
        observer_.left_play(t_, i);
      }
    }
  }

  void part_overlapping() {
    for (int i = 0; i < kStoneCount; ++i) {
      for (uint32_t m = overlapping_.rows[i] & bits_above(i); m != 0; m &= m - 1) {
        const int j = std::countr_zero(m);
        const bool in = (in_play_ & bit(i)) && (in_play_ & bit(j));
        if (!in || squared_distance(stones_[i].now, stones_[j].now) >=
                       4.0 * rules::sheet::kStoneRadius * rules::sheet::kStoneRadius)
          overlapping_.remove(i, j);
      }
    }
    any_overlapping_ = !overlapping_.empty();
  }

  // Moving stones in index order, each against its partners in index order;
  // repeated while a pass exchanged any impulse.
  void exchange_contacts() {
    for (int pass = 0; pass < kContactPasses; ++pass) {
      bool any = false;
      for (uint32_t left = moving_; left != 0;) {
        const int i = std::countr_zero(left);
        any |= exchange_with_partners(i);
        // Stones set moving during this pass before i wait for the next one.
        left = moving_ & bits_above(i);
      }
      if (!any) break;
    }
  }

  // Moving stone i against each of its partners; whether any touched.
  bool exchange_with_partners(int i) {
    Stone& a = stones_[i];
    bool any = false;
    uint32_t partners = not_both_creeping(i, partners_of(i));
    while (partners != 0) {
      const int j = std::countr_zero(partners);
      partners &= partners - 1;
      Stone& b = stones_[j];
      if (!exchange_impulse(a.now, b.now)) continue;
      any = true;
      ++outcome_.collisions;
      if (i == scene_.thrown || j == scene_.thrown) thrown_hit_ = true;
      count_contact(i, j);
      // The striker keeps its spin; a stone set moving from rest has none.
      const int b_spin = (moving_ & bit(j)) != 0 ? b.motion.spin : 0;
      set_moving(a, a.now.x, a.now.y, a.now.vx, a.now.vy, a.motion.spin, t_);
      set_moving(b, b.now.x, b.now.y, b.now.vx, b.now.vy, b_spin, t_);
      moving_ = (moving_ & ~(bit(i) | bit(j))) | (a.now.moving ? bit(i) : 0u) |
                (b.now.moving ? bit(j) : 0u);
      motion_changed(i);
      motion_changed(j);
      observer_.collided(t_, i, j, scene_);
      if (!a.now.moving) break;
      partners = not_both_creeping(i, partners_of(i) & bits_above(j));
    }
    return any;
  }

  // The stones among `partners` that moving stone i may exchange an impulse
  // with: all of them, or only those that do not creep when i creeps (see
  // kCreepSpeed). Speeds change only at an impulse of i, after which its
  // partners are taken again.
  uint32_t not_both_creeping(int i, uint32_t partners) const {
    if (!creeps(stones_[i].now)) return partners;
    uint32_t faster = 0;
    for (uint32_t m = partners & moving_; m != 0; m &= m - 1) {
      const int j = std::countr_zero(m);
      if (!creeps(stones_[j].now)) faster |= bit(j);
    }
    return faster;
  }

  // Only pairs with a piled stone spend their contacts (see kContactsPerPair).
  void count_contact(int i, int j) {
    static_assert(kContactsPerPair == 3);
    if ((piled_ & (bit(i) | bit(j))) == 0) return;
    if (touched_twice_.has(i, j)) {
      spent_.add(i, j);
    } else if (touched_once_.has(i, j)) {
      touched_twice_.add(i, j);
    } else {
      touched_once_.add(i, j);
    }
  }

  // The longest step that skips no contact and no line; `last_stop` grows to
  // the latest rest time of a moving stone.
  double longest_safe_step(double& last_stop) {
    double step = kInfinity;
    for (uint32_t m = moving_; m != 0; m &= m - 1) {
      const int i = std::countr_zero(m);
      const Stone& a = stones_[i];
      last_stop = std::max(last_stop, a.motion.stop_time);
      if ((clear_of_lines_ & bit(i)) == 0) {
        const double clear = time_clear_of_lines(a, step);
        if (clear == kInfinity) clear_of_lines_ |= bit(i);
        step = std::min(step, clear);
      }
      for (uint32_t p = partners_of(i); p != 0; p &= p - 1) {
        const int j = std::countr_zero(p);
        const double clear = time_apart(a, stones_[j], step);
        if (clear == kInfinity) apart_.add(i, j);
        step = std::min(step, clear);
      }
    }
    return step;
  }

  // A stone whose path cannot reach a line, or runs straight, ends at its
  // rest point or out of play, and needs no more steps. Whether every stone
  // is then at rest.
  bool settle_untouched() {
    for (uint32_t m = moving_; m != 0; m &= m - 1) {
      const int i = std::countr_zero(m);
      const Fate fate = fate_when_untouched(stones_[i].motion, (clear_of_lines_ & bit(i)) != 0);
      if (fate == Fate::kUndecided) continue;
      moving_ &= ~bit(i);
      if (fate == Fate::kLeavesPlay) {
        in_play_ &= ~bit(i);
        observer_.leaves_play_untouched(t_, i);
      } else {
        advance_to(stones_[i], stones_[i].motion.stop_time);
      }
    }
    return moving_ == 0;
  }

  void advance_all(double next) {
    for (uint32_t m = moving_; m != 0; m &= m - 1) {
      const int i = std::countr_zero(m);
      advance_to(stones_[i], next);
      if (!stones_[i].now.moving) moving_ &= ~bit(i);
    }
    t_ = next;
  }

  void remove_thrown_short_of_hog_line() {
    const int thrown = scene_.thrown;
    if (scene_.is_in_play(thrown) && (moving_ & bit(thrown)) == 0 && !thrown_hit_ &&
        short_of_far_hog_line(stones_[thrown].now.y)) {
      in_play_ &= ~bit(thrown);
      observer_.removed_at_rest(thrown);
    }
  }

  void motion_changed(int k) {
    apart_.remove_all_of(k);
    clear_of_lines_ &= ~bit(k);
  }

  // The stones that moving stone i is checked against: every other stone in
  // play but the moving ones before it (they check against i themselves),
  // less the pairs known apart and the overlapping ones.
  uint32_t partners_of(int i) const {
    return in_play_ & ~bit(i) & ~(moving_ & bits_below(i)) & ~apart_.rows[i] &
           ~(overlapping_.rows[i] | spent_.rows[i]);
  }

  // Whether every pair of a moving stone with another stone is apart.
  bool all_apart() const {
    for (uint32_t movers = moving_; movers != 0; movers &= movers - 1) {
      const int i = std::countr_zero(movers);
      if ((in_play_ & ~bit(i) & ~apart_.rows[i] & ~spent_.rows[i]) != 0) return false;
    }
    return true;
  }

  Scene& scene_;
  Stone* const stones_;
  uint32_t& in_play_;
  Observer& observer_;
  uint32_t moving_ = 0;
  ShotOutcome outcome_;
  bool thrown_hit_ = false;
  double t_ = 0.0;
  // Pairs and stones that their remaining paths keep apart from each other
  // and from every line. Remaining paths only shrink, so this holds until a
  // contact changes one of the stones' motion.
  PairSet apart_;
  uint32_t clear_of_lines_ = 0;
  // Stones given overlapping: no contact between them until they come apart.
  PairSet overlapping_;
  bool any_overlapping_;
  // Stones given overlapping some stone: their pairs have a contact budget.
  const uint32_t piled_;
  // Such pairs that have touched once, twice, and kContactsPerPair times.
  PairSet touched_once_, touched_twice_, spent_;
};

}  // namespace

// Flattened: the step bounds, the contact step and the motion law inline
// into this loop, as they did when it was their only caller (the traced loop
// below calls them too, which would otherwise leave them out of line).
[[gnu::flatten]] ShotOutcome run_shot(Scene& scene, double time_limit, int iteration_cap) {
  NoObserver none;
  return ShotRun<NoObserver>(scene, none).run(time_limit, iteration_cap);
}

ShotOutcome run_shot(Scene& scene, double time_limit, int iteration_cap, ShotObserver& observer) {
  return ShotRun<ShotObserver>(scene, observer).run(time_limit, iteration_cap);
}

}  // namespace physics
