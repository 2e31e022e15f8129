// The search cut short by its wall-clock safety stop, whenever it comes:
// already past when the search starts, at once, or a moment into it. The
// shot played is always one that the search sampled, under either rules,
// with or without the execution error, on one thread or several.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "ai/execution.h"
#include "ai/shot_search.h"
#include "rules/mixed_doubles.h"
#include "rules/rules.h"
#include "rules/sheet.h"

namespace ai {
namespace {

using Clock = std::chrono::steady_clock;
using rules::RuleSet;

struct Position {
  std::string name;
  RuleSet rules;
  GameState state;
};

GameState Standard(int shot_num, const std::vector<std::pair<int, StonePosition>>& stones) {
  GameState state{};
  state.shot_num = shot_num;
  state.current_end = 7;
  state.last_end = 9;
  state.turn_flag = static_cast<uint8_t>(shot_num % 2);
  for (const auto& [index, at] : stones) state.stones[index] = at;
  return state;
}

GameState MixedDoubles(int shot_num) {
  GameState state = rules::mixed_doubles::OpeningPosition({});
  state.current_end = 5;
  state.last_end = 7;
  // The delivered stones so far, alternating from the opening's next one.
  for (int stone = state.shot_num; stone < shot_num; ++stone)
    state.stones[stone] = {static_cast<float>(rules::sheet::kTeeX + 0.3 * (stone % 3) - 0.3),
                           static_cast<float>(rules::sheet::kTeeY + 0.4 * (stone % 4))};
  state.shot_num = shot_num;
  state.turn_flag = static_cast<uint8_t>(shot_num % 2);
  return state;
}

std::vector<Position> Positions() {
  const StonePosition button = rules::sheet::kTee;
  const StonePosition guard{static_cast<float>(rules::sheet::kTeeX + 0.1),
                            static_cast<float>(rules::sheet::kTeeY + 3.0)};
  return {
      {"standard, first stone", RuleSet::kStandard, Standard(0, {})},
      {"standard, middle of an end", RuleSet::kStandard, Standard(7, {{4, button}, {5, guard}})},
      {"standard, last stone", RuleSet::kStandard, Standard(15, {{12, button}, {13, guard}})},
      {"mixed doubles, first delivered stone", RuleSet::kMixedDoubles,
       MixedDoubles(rules::mixed_doubles::kFirstDeliveredStone)},
      {"mixed doubles, last stone", RuleSet::kMixedDoubles,
       MixedDoubles(rules::mixed_doubles::kLastDeliveredStone)},
  };
}

TEST(SafetyStop, TheShotPlayedAlwaysHasSamples) {
  struct Stop {
    const char* name;
    Clock::duration after_start;  // from the search's start; negative: already past
    bool certain;                 // whether it stops every search (a short one may end before)
  };
  const Stop stops[] = {{"a second before the start", -std::chrono::seconds(1), true},
                        {"at the start", Clock::duration::zero(), true},
                        {"a millisecond in", std::chrono::milliseconds(1), false},
                        {"five milliseconds in", std::chrono::milliseconds(5), false}};
  for (const Position& position : Positions()) {
    for (const double sigma : {0.145, 0.0}) {
      for (const int threads : {1, 3}) {
        for (const Stop& stop : stops) {
          const std::string what = position.name + ", error " + std::to_string(sigma) + ", " +
                                   std::to_string(threads) + " threads, stop " + stop.name;
          SearchSettings settings;
          settings.value.rules = position.rules;
          settings.sigma = settings.value.sigma = sigma;
          settings.work_budget = 2'000'000;  // far more than the stop allows
          settings.threads = threads;
          settings.seed = 11;
          settings.safety_stop = Clock::now() + stop.after_start;
          const SearchResult result = SearchShot(position.state, 1, settings);
          if (stop.certain) {
            EXPECT_TRUE(result.stopped_by_clock) << what;
          }
          EXPECT_GE(result.samples, 1) << what;
          EXPECT_TRUE(std::isfinite(result.value)) << what << ": value " << result.value;
          EXPECT_GT(result.work, 0) << what;
          // The velocity is the chosen shot's, and the library plays it.
          ShotVelocity aimed{};
          CreateShot(result.chosen.target, &aimed);
          EXPECT_EQ(result.velocity.vx, aimed.vx) << what;
          EXPECT_EQ(result.velocity.vy, aimed.vy) << what;
          GameState after = position.state;
          EXPECT_TRUE(PlayExactly(after, result.velocity, position.rules)) << what;
        }
      }
    }
  }
}

// A stop already past cannot depend on the machine's speed: the shot is the
// same for the same seed, whatever the threads.
TEST(SafetyStop, AStopAlreadyPastPlaysTheSameShotEveryTime) {
  for (const Position& position : Positions()) {
    std::vector<SearchResult> results;
    for (const int threads : {1, 2, 3}) {
      SearchSettings settings;
      settings.value.rules = position.rules;
      settings.threads = threads;
      settings.seed = 5;
      settings.safety_stop = Clock::now() - std::chrono::milliseconds(1);
      results.push_back(SearchShot(position.state, 0, settings));
    }
    for (const SearchResult& r : results) {
      EXPECT_EQ(r.velocity.vx, results.front().velocity.vx) << position.name;
      EXPECT_EQ(r.velocity.vy, results.front().velocity.vy) << position.name;
      EXPECT_EQ(r.velocity.curl, results.front().velocity.curl) << position.name;
      EXPECT_EQ(r.value, results.front().value) << position.name;
      EXPECT_EQ(r.samples, results.front().samples) << position.name;
    }
  }
}

}  // namespace
}  // namespace ai
