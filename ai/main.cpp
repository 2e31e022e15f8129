// curling-ai: a strong reference player. Each GO is a search over the shots
// a curler plays, every one judged under the execution error by samples
// whose ends are played out, valued by the chance to win the game, with the
// samples spent on the candidates that matter; the work is set by the clock.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string>

#include "ai/random.h"
#include "ai/shot_search.h"
#include "ai/time_budget.h"
#include "baselines/command_line.h"
#include "baselines/protocol_loop.h"
#include "referee/cli_checks.h"

namespace {

struct Options {
  uint64_t seed = 1;
  int threads = 1;
  int64_t move_time_ms = 1000;
  double noise = 0.145;
  bool lookahead = true;
  bool win_probability = true;
  bool bandit = true;
  bool verbose = false;
};

ShotVelocity Decide(const Options& options, const GameState& state,
                    const baselines::TurnContext& context) {
  // Step 1. The budget, from the thrower's clock alone.
  const auto start = std::chrono::steady_clock::now();
  const ai::Budget budget = ai::PlanBudget(state, context.OwnTimeMs(state), options.move_time_ms);
  // Step 2. The search, seeded by the game seed and the stone's place.
  ai::SearchSettings settings;
  settings.value.sigma = options.noise;
  settings.value.lookahead = options.lookahead;
  settings.value.win_probability = options.win_probability;
  settings.sigma = options.noise;
  settings.work_budget = budget.work;
  settings.threads = options.threads;
  settings.bandit = options.bandit;
  settings.seed = ai::StreamSeed(options.seed, static_cast<uint64_t>(state.current_end),
                                 static_cast<uint64_t>(state.shot_num));
  settings.safety_stop = start + std::chrono::milliseconds(budget.safety_ms);
  const ai::SearchResult result =
      ai::SearchShot(state, context.own_points - context.other_points, settings);
  if (options.verbose || result.stopped_by_clock) {
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    std::cerr << "curling-ai: end " << state.current_end << " shot " << state.shot_num << ": kind "
              << static_cast<int>(result.chosen.kind) << " target " << result.chosen.target.x << ","
              << result.chosen.target.y << " curl " << int(result.chosen.target.curl) << " value "
              << result.value << " samples " << result.samples << ", work " << result.work
              << " of " << budget.work << " in " << ms.count() << " ms"
              << (result.stopped_by_clock ? " (safety stop)" : "") << std::endl;
  }
  return result.velocity;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{"A strong curling player: shots judged under the execution error, ends played out, "
               "the game's chance to win as the value."};
  std::string seed_text = "1";
  app.add_option("--seed", seed_text, "seed of every sample, 0 to 2^64-1: the same seed plays the same shots")
      ->check(referee::cli::Seed())
      ->capture_default_str();
  app.add_option("--threads", options.threads, "threads that sample")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  app.add_option("--move-time", options.move_time_ms, "the most thinking time of one move (ms)")
      ->check(CLI::Range(int64_t{1}, int64_t{3'600'000}))
      ->capture_default_str();
  app.add_option("--noise", options.noise, "the execution error it plans for (metres per axis)")
      ->check(CLI::Range(0.0, 2.0))
      ->capture_default_str();
  app.add_flag("--verbose", options.verbose, "each decision on standard error");
  // Parts switched off, to measure what each brings.
  app.add_flag("--no-lookahead{false}", options.lookahead, "value positions as they lie")
      ->group("");
  app.add_flag("--no-win-table{false}", options.win_probability, "value the end's points")
      ->group("");
  app.add_flag("--no-bandit{false}", options.bandit, "share samples evenly")->group("");
  if (const auto status = baselines::ParseCommandLine(app, argc, argv)) return *status;
  options.seed = referee::cli::ParseSeed(seed_text);
  return baselines::RunProtocolLoop(
      [&options](const GameState& state, const baselines::TurnContext& context) {
        return Decide(options, state, context);
      });
}
