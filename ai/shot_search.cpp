#include "ai/shot_search.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ai/execution.h"
#include "rules/rules.h"
#include "rules/sheet.h"
#include "tactics/greedy_shot.h"

namespace ai {

namespace {

using Clock = std::chrono::steady_clock;

// Screening: up to this many samples a candidate, from this share of the
// budget; then the best few of each kind, and the best overall up to the
// field size, go on.
constexpr int kMaxScreenSamples = 4;
constexpr double kScreenShare = 0.15;
// With nothing thrown after the shot, a screening sample is already the
// value itself, and the kernel regression pools it with its neighbours':
// the screening then takes this share.
constexpr double kScreenShareLastStone = 0.4;
constexpr int kKeepPerKind = 3;
constexpr int kMinField = 8;
constexpr int kMaxField = 48;
// Without error each member is one rollout of greedy choices, some 280
// simulations a shot: the rollouts are cut to what this many can afford.
constexpr long kExactField = 10;
// The field is sized so that each member gets about this many samples in
// the bandit's first round.
constexpr long kSamplesPerMember = 40;

// The refinement: this share of the samples left after screening, spent on
// moving the best shot's rest point by steps that halve when no move gains.
// A move is judged on the same samples as its centre, this many at least.
constexpr double kRefineShare = 0.3;
constexpr int kRefineSteps = 8;
constexpr int kMinRefineSamples = 8;
// The first steps: across the sheet, about this far where the path crosses
// the house; along it, a tenth of a metre for a draw and metres for a hit
// (whose weight hardly matters to it).
constexpr double kRefineAcrossAtHouse = 0.02;
constexpr double kRefineAlongDraw = 0.1;

struct Arm {
  int candidate = 0;
  double sum = 0.0;
  int samples = 0;
  std::vector<float> values;  // each sample's value, in sample order
  double Mean() const {
    return samples > 0 ? sum / samples : -std::numeric_limits<double>::infinity();
  }
  // The mean of the first `count` samples (all of them must be there).
  double MeanOfFirst(int count) const {
    assert(count > 0 && count <= samples);
    double total = 0.0;
    for (int k = 0; k < count; ++k) total += values[static_cast<size_t>(k)];
    return total / count;
  }
};

struct Sampler {
  const GameState& state;
  std::vector<Candidate>& candidates;
  const Situation& situation;
  const SearchSettings& settings;
  std::atomic<bool> stopped{false};
  std::atomic<long> work{0};

  // Adds `count` samples, numbered from the arm's current count, to each
  // arm. Sample j of every candidate shares its random stream: the
  // candidates are compared under the same errors. The safety stop ends the
  // run early, unless `whatever_the_clock`.
  void Run(std::vector<Arm>& arms, int count, const ValueSettings& value,
           bool whatever_the_clock = false) {
    // Step 1. One slot a sample, taken by whichever thread is free, so that
    // a few arms still keep every thread busy.
    const size_t per_arm = static_cast<size_t>(std::max(count, 0));
    const size_t total = arms.size() * per_arm;
    std::vector<double> slots(total);
    std::vector<uint8_t> done(total, 0);
    std::atomic<size_t> next{0};
    const auto sample = [&] {
      long made = 0;
      for (size_t t = next++; t < total; t = next++) {
        if (!whatever_the_clock &&
            (stopped.load(std::memory_order_relaxed) || Clock::now() >= settings.safety_stop)) {
          stopped = true;
          break;
        }
        const Arm& arm = arms[t / per_arm];
        const uint64_t j = static_cast<uint64_t>(arm.samples) + t % per_arm;
        Random random(StreamSeed(settings.seed, j));
        GameState after = state;
        const ShotTarget aim = candidates[static_cast<size_t>(arm.candidate)].target;
        if (!PlayWithError(after, aim, settings.sigma, random, settings.value.rules)) continue;
        made += AimWork(state, aim);
        slots[t] = OutcomeValue(after, situation, value, random, made);
        done[t] = 1;
      }
      work += made;
    };
    const int threads =
        static_cast<int>(std::clamp<size_t>(total, 1, static_cast<size_t>(settings.threads)));
    {
      std::vector<std::jthread> pool;
      for (int t = 1; t < threads; ++t) pool.emplace_back(sample);
      sample();
    }
    // Step 2. Each arm takes its samples in their order, up to the first
    // one missing (stopped by the clock, or a shot the library refused): the
    // sums, and so the shot, do not depend on the threads.
    for (size_t a = 0; a < arms.size(); ++a) {
      Arm& arm = arms[a];
      for (size_t k = 0; k < per_arm && done[a * per_arm + k]; ++k) {
        arm.sum += slots[a * per_arm + k];
        arm.values.push_back(static_cast<float>(slots[a * per_arm + k]));
        ++arm.samples;
      }
    }
  }
};

// Best mean first; equal means keep the candidates' order.
void Rank(std::vector<Arm>& arms) {
  std::stable_sort(arms.begin(), arms.end(),
                   [](const Arm& a, const Arm& b) { return a.Mean() > b.Mean(); });
}

// Ranks the screened arms by kernel regression over the space of shots: the
// error moves a shot's rest point by a Gaussian of `sigma` in each axis, so
// shots whose rest points lie within a fraction of it are nearly the same
// shot, and their samples (same curl, weighted by a Gaussian of half the
// deviation, and by their count) sharpen each one's few. Heavy lines a
// few centimetres apart then pool their samples; a grid of draws, far
// apart, keeps its own. Equal values keep the candidates' order.
void RankSmoothed(std::vector<Arm>& arms, const std::vector<Candidate>& candidates, double sigma) {
  const double h = 0.5 * sigma;
  const double reach = 2.0 * h;
  const auto target = [&](size_t a) {
    return candidates[static_cast<size_t>(arms[a].candidate)].target;
  };
  // Neighbours are looked for in order of curl, then x: a window each.
  std::vector<size_t> by_x(arms.size());
  for (size_t a = 0; a < arms.size(); ++a) by_x[a] = a;
  const auto before = [&](size_t a, size_t b) {
    const ShotTarget ta = target(a), tb = target(b);
    return ta.curl != tb.curl ? ta.curl < tb.curl : ta.x < tb.x;
  };
  std::sort(by_x.begin(), by_x.end(), before);
  std::vector<std::pair<double, size_t>> keyed(arms.size());
  size_t low = 0;
  for (size_t i = 0; i < by_x.size(); ++i) {
    const ShotTarget ta = target(by_x[i]);
    while (target(by_x[low]).curl != ta.curl || target(by_x[low]).x < ta.x - reach) ++low;
    double weighted = 0.0, weights = 0.0;
    for (size_t k = low; k < by_x.size(); ++k) {
      const Arm& b = arms[by_x[k]];
      const ShotTarget tb = target(by_x[k]);
      if (tb.curl != ta.curl || tb.x > ta.x + reach) break;
      const double dx = tb.x - ta.x, dy = tb.y - ta.y;
      if (std::abs(dy) > reach || b.samples == 0) continue;
      const double w = b.samples * std::exp(-(dx * dx + dy * dy) / (2.0 * h * h));
      weighted += w * b.Mean();
      weights += w;
    }
    keyed[by_x[i]] = {weights > 0.0 ? weighted / weights : -std::numeric_limits<double>::infinity(),
                      by_x[i]};
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& x, const auto& y) { return x.first > y.first; });
  std::vector<Arm> ranked;
  ranked.reserve(arms.size());
  for (const auto& k : keyed) ranked.push_back(std::move(arms[k.second]));
  arms = std::move(ranked);
}

// The screened arms that go on: the best `keep_per_kind` of every kind, then
// the best of the rest up to `field`, in rank order.
std::vector<Arm> Shortlist(const std::vector<Arm>& ranked, const std::vector<Candidate>& candidates,
                           int field, int keep_per_kind) {
  std::vector<bool> keep(ranked.size(), false);
  int per_kind[kShotKindCount] = {};
  int kept = 0;
  for (size_t i = 0; i < ranked.size(); ++i) {
    const int kind = static_cast<int>(candidates[static_cast<size_t>(ranked[i].candidate)].kind);
    if (per_kind[kind] < keep_per_kind) {
      ++per_kind[kind];
      keep[i] = true;
      ++kept;
    }
  }
  for (size_t i = 0; i < ranked.size() && kept < field; ++i)
    if (!keep[i]) {
      keep[i] = true;
      ++kept;
    }
  std::vector<Arm> out;
  for (size_t i = 0; i < ranked.size(); ++i)
    if (keep[i]) out.push_back(Arm{ranked[i].candidate, 0.0, 0, {}});
  return out;
}

// The steps of the refinement's first round for a shot aimed to rest at `y`:
// across the sheet, scaled so that the path moves about the same at the
// house whatever the weight; along it, by the weight.
double FirstStepAcross(double y) {
  return kRefineAcrossAtHouse * (rules::sheet::kReleaseY - y) /
         (rules::sheet::kReleaseY - rules::sheet::kTeeY);
}
double FirstStepAlong(ShotTarget aim) {
  const double back = rules::sheet::kBackLine - rules::sheet::kStoneRadius;
  return IsHit(aim) ? 0.25 + 0.05 * (back - aim.y) : kRefineAlongDraw;
}

// A compass search from `centre` in the space of rest points (the same
// curl): each round values the four neighbours at the current steps on the
// centre's first `count` samples, moves to the best one if it beats the
// centre on them, and otherwise halves the steps.
Arm Refine(Sampler& sampler, Arm centre, int count, const ValueSettings& value) {
  if (centre.samples < count) {
    std::vector<Arm> top_up{std::move(centre)};
    sampler.Run(top_up, count - top_up.front().samples, value);
    centre = std::move(top_up.front());
  }
  if (centre.samples < count) return centre;  // stopped by the clock
  const ShotKind kind = sampler.candidates[static_cast<size_t>(centre.candidate)].kind;
  const ShotTarget start = sampler.candidates[static_cast<size_t>(centre.candidate)].target;
  double across = FirstStepAcross(start.y), along = FirstStepAlong(start);
  double centre_mean = centre.MeanOfFirst(count);
  for (int step = 0; step < kRefineSteps && !sampler.stopped; ++step) {
    const ShotTarget at = sampler.candidates[static_cast<size_t>(centre.candidate)].target;
    std::vector<Arm> around;
    for (const auto& [dx, dy] :
         {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}}) {
      const ShotTarget moved{static_cast<float>(at.x + dx * across),
                             static_cast<float>(at.y + dy * along), at.curl};
      sampler.candidates.push_back({moved, kind});
      around.push_back(Arm{static_cast<int>(sampler.candidates.size()) - 1, 0.0, 0, {}});
    }
    sampler.Run(around, count, value);
    if (sampler.stopped) break;
    Rank(around);
    if (around.front().Mean() > centre_mean) {
      centre = around.front();
      centre_mean = centre.Mean();
    } else {
      across /= 2.0;
      along /= 2.0;
    }
  }
  return centre;
}

// The first arm with samples, in the arms' order; null when none has any.
const Arm* FirstSampled(const std::vector<Arm>& arms) {
  const auto found =
      std::find_if(arms.begin(), arms.end(), [](const Arm& arm) { return arm.samples > 0; });
  return found == arms.end() ? nullptr : &*found;
}

// The shot played: the first of the ranked `searched` arms with samples. A
// search that the clock stopped before it sampled any of them keeps the
// first of the ranked `screened` arms with samples (valued as the end lies
// after it); one stopped before any sample, the first candidate that the
// library plays, sampled once whatever the clock (a simulation or so).
// Never a shot without a sample.
Arm BestSampled(Sampler& sampler, const std::vector<Arm>& searched,
                const std::vector<Arm>& screened, const ValueSettings& as_it_lies) {
  if (const Arm* best = FirstSampled(searched)) return *best;
  if (const Arm* best = FirstSampled(screened)) return *best;
  for (size_t c = 0; c < sampler.candidates.size(); ++c) {
    std::vector<Arm> one{Arm{static_cast<int>(c), 0.0, 0, {}}};
    sampler.Run(one, 1, as_it_lies, true);
    if (one.front().samples > 0) return std::move(one.front());
  }
  throw std::logic_error("the library plays none of the " +
                         std::to_string(sampler.candidates.size()) + " candidate shots");
}

// Without error the greedy choice is always a candidate (a kind of its own,
// so that the shortlist keeps it): the search then never picks a shot that
// its own rollout model values below it. Returns its work, which comes
// before the budget: a search without error always pays it.
long AddGreedyChoice(const GameState& state, rules::RuleSet rules,
                     std::vector<Candidate>& candidates) {
  const tactics::GreedyChoice greedy = tactics::ChooseGreedyShot(state, rules);
  const auto same = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
    return c.target.x == greedy.target.x && c.target.y == greedy.target.y &&
           c.target.curl == greedy.target.curl;
  });
  if (same != candidates.end())
    same->kind = ShotKind::kBestNow;
  else
    candidates.push_back({greedy.target, ShotKind::kBestNow});
  return ShotWork(state) * greedy.tried;
}

}  // namespace

SearchResult SearchShot(const GameState& state, int lead, const SearchSettings& settings) {
  const rules::RuleSet rules = settings.value.rules;
  const int last_stone = rules::LastDeliveredStone(rules);
  assert(state.shot_num >= rules::FirstDeliveredStone(rules) && state.shot_num <= last_stone);
  assert(settings.work_budget > 0 && settings.threads >= 1);
  SearchResult result;
  // Without error every sample of a candidate is the same shot, and the
  // rollouts play the greedy choice: one sample a candidate, one round.
  const bool exact = settings.sigma == 0.0;
  assert(exact == (settings.value.sigma == 0.0));
  std::vector<Candidate> candidates = GenerateCandidates(state, rules);
  const long greedy_work = exact ? AddGreedyChoice(state, rules, candidates) : 0;
  const Situation situation = SituationOf(state, lead, rules, settings.power_plays);
  Sampler sampler{state, candidates, situation, settings};
  sampler.work = greedy_work;
  result.candidates = static_cast<int>(candidates.size());

  // Step 1. Screening: a few samples of every candidate, valued as the end
  // lies after the shot (one simulation a sample).
  long screen_work = 0;
  for (const Candidate& c : candidates) screen_work += AimWork(state, c.target);
  const bool no_rollout = !settings.value.lookahead || state.shot_num == last_stone;
  const double screen_share = no_rollout ? kScreenShareLastStone : kScreenShare;
  const int screen = static_cast<int>(std::clamp<long>(
      static_cast<long>(screen_share * static_cast<double>(settings.work_budget)) / screen_work, 1,
      exact ? 1 : kMaxScreenSamples));
  std::vector<Arm> arms(candidates.size());
  for (size_t i = 0; i < arms.size(); ++i) arms[i].candidate = static_cast<int>(i);
  ValueSettings as_it_lies = settings.value;
  as_it_lies.lookahead = false;
  sampler.Run(arms, screen, as_it_lies);
  if (exact)
    Rank(arms);
  else
    RankSmoothed(arms, candidates, settings.sigma);

  // Step 2. The field for the bandit, sized by the samples the budget buys.
  // A sample's work: the shot, then the rollout's, one more stone in play
  // each at most (and without error, each rollout shot also tries every
  // greedy target: at most those of a sheet with all those stones the other
  // side's).
  ValueSettings value = settings.value;
  const int shots_after = value.lookahead ? last_stone - state.shot_num : 0;
  // The stones in play now: ShotWork counts them over a fixed part.
  const long in_play = ShotWork(state) - ShotWork(GameState{});
  // The thrower's shot costs what it costs the best screened arms, which
  // the field is drawn from.
  long first_work = 0;
  const size_t best_few = std::min(arms.size(), static_cast<size_t>(kMaxField));
  for (size_t i = 0; i < best_few; ++i)
    first_work += AimWork(state, candidates[static_cast<size_t>(arms[i].candidate)].target);
  first_work = (first_work + static_cast<long>(best_few) - 1) / static_cast<long>(best_few);
  const auto sample_cost = [&](int rollout_shots) {
    long cost = first_work;
    for (int k = 1; k <= rollout_shots; ++k) {
      const long tries =
          exact ? 1 + static_cast<long>(tactics::MostGreedyTargets(static_cast<int>(in_play + k)))
                : 1;
      // Under error about half the rollout's shots are takeouts, which
      // cost kHitWorkFactor times a draw for each stone in play.
      const long stones = in_play + k;
      cost += exact ? (ShotWork(GameState{}) + stones) * tries
                    : ShotWork(GameState{}) + stones * (1 + kHitWorkFactor) / 2;
    }
    return cost;
  };
  const long left = std::max(0L, settings.work_budget - sampler.work.load());
  int rollout_shots = shots_after;
  // Without error the rollouts are cut short to what a field of
  // kExactField members can afford: early in an end, a few shots of
  // lookahead; late in it, the whole end. A cut rollout ends on the other
  // side's reply, so that the end is never counted just after one's own
  // stone.
  if (exact) {
    while (rollout_shots > 0 && kExactField * sample_cost(rollout_shots) > left) --rollout_shots;
    if (rollout_shots < shots_after && rollout_shots % 2 == 0 && rollout_shots > 0) --rollout_shots;
  }
  value.lookahead_shots = rollout_shots;
  const long samples = left / sample_cost(rollout_shots);
  const int field =
      exact ? static_cast<int>(std::clamp(samples, 1L, static_cast<long>(kMaxField)))
            : static_cast<int>(std::clamp(samples / kSamplesPerMember, static_cast<long>(kMinField),
                                          static_cast<long>(kMaxField)));
  std::vector<Arm> alive = Shortlist(arms, candidates, field, exact ? 1 : kKeepPerKind);

  // Step 3. Successive halving: each round shares its part of the budget
  // evenly among the arms left and keeps the better half; without the bandit
  // one round shares it all, and without error one sample each is all.
  // Under error a share is kept for the refinement.
  const int rounds = settings.bandit && !exact
                         ? std::max(1, static_cast<int>(std::ceil(std::log2(alive.size()))))
                         : 1;
  const bool refine = settings.refine && !exact;
  const long refine_samples =
      refine ? static_cast<long>(kRefineShare * static_cast<double>(samples)) : 0;
  long samples_left = exact ? static_cast<long>(alive.size()) : samples - refine_samples;
  for (int round = 0; round < rounds && !sampler.stopped; ++round) {
    const long share = samples_left / (rounds - round);
    const int each = static_cast<int>(std::max(1L, share / static_cast<long>(alive.size())));
    sampler.Run(alive, each, value);
    samples_left -= static_cast<long>(each) * static_cast<long>(alive.size());
    Rank(alive);
    if (round + 1 < rounds) alive.resize((alive.size() + 1) / 2);
  }

  // Step 4. The continuous space of shots: the best arm's rest point moved
  // until no small move gains, each move judged on the same samples.
  Rank(alive);
  const int refine_count = static_cast<int>(refine_samples / (4 * int64_t{kRefineSteps}));
  if (refine && refine_count >= kMinRefineSamples && !sampler.stopped) {
    const Arm refined = Refine(sampler, alive.front(), refine_count, value);
    if (refined.candidate != alive.front().candidate) alive.insert(alive.begin(), refined);
  }

  // Step 5. The best arm with samples: the refined one, or the bandit's
  // best, or what a search cut short by the clock sampled.
  const Arm best = BestSampled(sampler, alive, arms, as_it_lies);
  result.chosen = candidates[static_cast<size_t>(best.candidate)];
  CreateShot(result.chosen.target, &result.velocity);
  result.value = best.Mean();
  result.samples = best.samples;
  assert(result.samples > 0 && std::isfinite(result.value));
  result.work = sampler.work.load();
  result.stopped_by_clock = sampler.stopped.load();
  return result;
}

}  // namespace ai
