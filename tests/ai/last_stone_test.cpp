// curling-ai's last stone against the benchmark's stored best shots: the
// search at a fixed budget, valued on the same samples as the best shot, so
// that the loss is the paired difference the regret tool reports. Fixed
// work and no clock: the same shots on every machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/shot_search.h"
#include "ai/time_budget.h"
#include "regret/benchmark_file.h"

namespace ai {
namespace {

// What --move-time 200 plans for a last stone.
constexpr long kBudget = static_cast<long>(0.85 * 200 * kWorkPerMs);
// The first positions of the benchmark, from games of five players.
constexpr size_t kPositions = 12;

struct Losses {
  double mean = 0.0;
  int lost = 0;  // by more than 0.1
};

Losses LossesAgainstBest(bool refine) {
  const auto answers = regret::ReadRows(std::string(BENCHMARK_ANSWERS), &regret::ParseAnswer);
  EXPECT_GE(answers.size(), kPositions);
  Losses out;
  for (size_t i = 0; i < kPositions && i < answers.size(); ++i) {
    const regret::Answer& a = answers[i];
    SearchSettings settings;
    settings.work_budget = kBudget;
    settings.refine = refine;
    int lead = 0;
    for (const int points : a.position.earlier_ends) lead += points;
    const SearchResult result = SearchShot(a.position.state, lead, settings);
    EXPECT_FALSE(result.stopped_by_clock);
    std::vector<int8_t> best(static_cast<size_t>(a.value.samples)), mine(best.size());
    regret::SamplePointsInto(a.position.state, a.best, a.set, 0, best);
    regret::SamplePointsInto(a.position.state, result.velocity, a.set, 0, mine);
    const double loss = regret::PairedDifference(best, mine).mean;
    out.mean += loss / kPositions;
    out.lost += loss > 0.1 ? 1 : 0;
  }
  return out;
}

TEST(LastStone, NearTheBestShotAndTheRefinementGains) {
  const Losses refined = LossesAgainstBest(true);
  const Losses unrefined = LossesAgainstBest(false);
  // Before heavy hits, the sweep and the refinement, the player lost about
  // 1.0 a position at this budget on the benchmark (0.08 now).
  EXPECT_LT(refined.mean, 0.12) << "lost by more than 0.1: " << refined.lost;
  EXPECT_LT(refined.mean, unrefined.mean);
  EXPECT_LE(refined.lost, static_cast<int>(kPositions) / 2);
}

}  // namespace
}  // namespace ai
