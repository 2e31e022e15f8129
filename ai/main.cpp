// curling-ai: a strong reference player. Each GO is a search over the shots
// a curler plays, every one judged under the execution error by samples
// whose ends are played out, valued by the chance to win the game (or, with
// --value points, the end's points), with the samples spent on the
// candidates that matter and the best one refined in the continuous space
// of shots; the work is set by the clock.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "ai/candidates.h"
#include "ai/doubles_win_table.h"
#include "ai/hit_aim.h"
#include "ai/noise_estimate.h"
#include "ai/random.h"
#include "ai/shot_search.h"
#include "ai/time_budget.h"
#include "ai/win_table.h"
#include "cli/cli_checks.h"
#include "cli/shared_options.h"
#include "cli/version.h"
#include "kit/protocol_loop.h"
#include "protocol/messages.h"
#include "protocol/tally.h"
#include "rules/rules.h"

namespace {

struct Options {
  uint64_t seed = 1;
  int threads = 1;
  int64_t move_time_ms = 1000;
  double noise = rules::kDefaultNoise;
  bool lookahead = true;
  bool win_probability = false;
  bool bandit = true;
  bool refine = true;
  bool learn_noise = true;
  bool power_play_first = false;
  bool verbose = false;
};

// The tally of the searches that the wall-clock safety stop cut short:
// their shots depend on the machine's speed, so a game with one may not
// replay from its seed.
constexpr std::string_view kSafetyStopsTally = "safety stops";

// The player between GOs: what it learnt of the execution error, and its
// last shot, to learn from at the next turn; and the moves it made and how
// many of them the safety stop cut short (over the process's life: the
// referee starts it for each game).
struct Memory {
  ai::NoiseEstimate noise;
  std::optional<GameState> last_position;
  ShotTarget last_aim{};
  int moves = 0;
  int safety_stops = 0;
};

// One decision in words, for --verbose: "curling-ai: end 3 shot 14: draw to
// 1.775, 4.005 curl 0, chance to win 0.015 from 81 samples; work 344348 of
// 340000 in 201 ms, execution error 0.145 m (safety stop)".
void SayDecision(const Options& options, const GameState& state, const ai::SearchResult& result,
                 double sigma, long work_budget, std::chrono::steady_clock::duration took) {
  const std::chrono::duration<double, std::milli> ms = took;
  // Ends and shots counted from 1, as people count them.
  std::cerr << "curling-ai: end " << state.current_end + 1 << " shot " << state.shot_num + 1 << ": "
            << ai::ShotKindName(result.chosen.kind) << " to " << result.chosen.target.x << ", "
            << result.chosen.target.y << " curl " << int(result.chosen.target.curl) << ", "
            << (options.win_probability ? "chance to win " : "points ") << result.value << " from "
            << result.samples << (result.samples == 1 ? " sample" : " samples") << "; work "
            << result.work << " of " << work_budget << " in " << std::lround(ms.count())
            << " ms, execution error " << sigma << " m"
            << (result.stopped_by_clock ? " (safety stop)" : "") << std::endl;
}

// The player's summary at the end of its game: only when the clock cut a
// move short, or with --verbose.
void SaySummary(const Options& options, const Memory& memory) {
  if (memory.safety_stops == 0 && !options.verbose) return;
  std::cerr << "curling-ai: " << memory.moves << (memory.moves == 1 ? " move, " : " moves, ");
  if (memory.safety_stops == 0)
    std::cerr << "no safety stop" << std::endl;
  else
    std::cerr << memory.safety_stops
              << (memory.safety_stops == 1 ? " safety stop" : " safety stops")
              << " (moves cut short by the clock may not replay from the seed)" << std::endl;
}

ShotVelocity Decide(const Options& options, Memory& memory, const GameState& state,
                    const kit::TurnContext& context) {
  // Step 1. The budget, from the thrower's clock alone.
  const auto start = std::chrono::steady_clock::now();
  const ai::Budget budget =
      ai::PlanBudget(state, context.OwnTimeMs(state), options.move_time_ms, context.rules);
  // Step 2. The execution error, from where the last shot came to rest.
  if (memory.last_position) memory.noise.Observe(*memory.last_position, memory.last_aim, state);
  const double sigma = options.learn_noise ? memory.noise.Sigma() : options.noise;
  // Step 3. The search, seeded by the game seed and the stone's place.
  ai::SearchSettings settings;
  settings.value.rules = context.rules;
  settings.power_plays = {context.own_power_plays, context.other_power_plays};
  settings.value.sigma = sigma;
  settings.value.lookahead = options.lookahead;
  settings.value.win_probability = options.win_probability;
  settings.sigma = sigma;
  settings.work_budget = budget.work;
  settings.threads = options.threads;
  settings.bandit = options.bandit;
  settings.refine = options.refine;
  settings.seed = ai::StreamSeed(options.seed, static_cast<uint64_t>(state.current_end),
                                 static_cast<uint64_t>(state.shot_num));
  settings.safety_stop = start + std::chrono::milliseconds(budget.safety_ms);
  const ai::SearchResult result =
      ai::SearchShot(state, context.own_points - context.other_points, settings);
  memory.last_position = state;
  memory.last_aim = result.chosen.target;
  // Step 4. The count of safety stops, as a tally line each time it grows
  // (the referee keeps it instead of a line a move), and the decision in
  // words when asked.
  ++memory.moves;
  if (result.stopped_by_clock)
    std::cerr << protocol::TallyLine(kSafetyStopsTally, ++memory.safety_stops) << std::endl;
  if (options.verbose)
    SayDecision(options, state, result, sigma, budget.work,
                std::chrono::steady_clock::now() - start);
  return result.velocity;
}

// Mixed doubles: the placement with the best chance to win by the win table
// of these rules. A power play goes to the side toward x = 0: the sheet is
// the same either way.
rules::mixed_doubles::Placement Place(const Options& options, const kit::PlaceRequest& request,
                                      const kit::TurnContext& context) {
  using rules::mixed_doubles::Choice;
  constexpr int kPowerPlaySide = -1;
  // Step 1. Self-play that counts the ends of power plays takes one at once.
  if (options.power_play_first && request.own_power_plays > 0)
    return {Choice::kPowerPlay, kPowerPlaySide};
  // Step 2. The table's best placement (a power play only when one is usable).
  ai::DoublesOutlook outlook;
  outlook.lead = context.own_points - context.other_points;
  outlook.ends_left = std::max(0, request.last_end - request.end + 1);
  outlook.decides = true;
  outlook.own_power_plays = request.own_power_plays;
  outlook.other_power_plays = request.other_power_plays;
  outlook.extra_on_tie = request.last_end + 1 < rules::kMaxEnds;
  const ai::ValuedPlacement best = ai::BestPlacement(outlook);
  if (options.verbose)
    std::cerr << "curling-ai: end " << request.end + 1 << " placement "
              << protocol::PlacementWord(best.choice) << ", chance to win " << best.win
              << std::endl;
  if (best.choice == Choice::kPowerPlay && request.own_power_plays > 0)
    return {Choice::kPowerPlay, kPowerPlaySide};
  return {best.choice == Choice::kGuard ? Choice::kGuard : Choice::kHouse, 0};
}

// The win table as people read it: the chance to win of the side with the
// hammer in the next end, by its lead, with one to three ends to play.
int PrintWinTable() {
  std::printf("chance to win with the hammer, by lead (columns) and ends to play (rows)\n");
  std::printf("ends");
  for (int lead = -3; lead <= 3; ++lead) std::printf(" %6d", lead);
  std::printf("\n");
  for (int ends_left = 1; ends_left <= 3; ++ends_left) {
    std::printf("%4d", ends_left);
    for (int lead = -3; lead <= 3; ++lead)
      std::printf(" %5.1f%%", 100.0 * ai::WinProbability({lead, ends_left, true, true}));
    std::printf("\n");
  }
  return 0;
}

int Run(int argc, char** argv) {
  Options options;
  CLI::App app{
      "A strong curling player: shots judged under the execution error, ends played out, "
      "the chance to win the game as the value."};
  std::string seed_text = "1";
  cli::AddSeed(app, seed_text, "seed of every sample: the same seed plays the same shots")
      ->capture_default_str();
  cli::AddThreads(app, options.threads, "threads that sample")->capture_default_str();
  auto* move_time =
      cli::AddMoveTime(app, options.move_time_ms, "the most thinking time of one move, in ms")
          ->capture_default_str();
  bool spend_the_clock = false;
  app.add_flag("--spend-the-clock", spend_the_clock,
               "no cap on a move's time: each move takes its share of the clock left");
  cli::AddNoise(app, options.noise,
                "the execution error it plans for until its own shots show the referee's "
                "(metres per axis)")
      ->capture_default_str();
  app.add_flag("--verbose", options.verbose,
               "each decision on standard error, and a summary at the end of the game");
  // The chance to win passed a sequential test against the end's points
  // (H1 of elo0=-20,elo1=0 after 451 games at --move-time 200).
  std::string value = "game";
  app.add_option("--value", value,
                 "what a shot is worth: the chance to win the game (the self-play table), or "
                 "the end's points")
      ->check(CLI::IsMember({"points", "game"}))
      ->capture_default_str();
  // Parts switched off, to measure what each brings.
  app.add_flag("--no-lookahead{false}", options.lookahead, "value positions as they lie")
      ->group("");
  app.add_flag("--no-bandit{false}", options.bandit, "share samples evenly")->group("");
  app.add_flag("--no-refine{false}", options.refine, "keep the best candidate as it is")->group("");
  app.add_flag("--no-noise-estimate{false}", options.learn_noise, "keep --noise")->group("");
  app.add_flag("--power-play-first", options.power_play_first,
               "mixed doubles: take the power play at the first decision (self-play that "
               "counts its ends)")
      ->group("");
  bool print_win_table = false;
  app.add_flag("--print-win-table", print_win_table,
               "print the chance to win before the last ends, by lead and hammer, and exit");
  if (const auto status =
          cli::Parse(app, argc, argv, "curling-ai", cli::ProgramVersion("curling-ai")))
    return *status;
  if (print_win_table) return PrintWinTable();
  if (spend_the_clock && move_time->count() > 0)
    return cli::Usage("curling-ai", "--spend-the-clock and --move-time: a move has a cap or not");
  options.seed = cli::ParseSeed(seed_text);
  if (spend_the_clock) options.move_time_ms = ai::kSpendTheClock;
  options.win_probability = value == "game";
  ai::MeasurePaths();
  Memory memory{ai::NoiseEstimate(options.noise), std::nullopt, {}};
  const int status = kit::RunProtocolLoop(
      [&options, &memory](const GameState& state, const kit::TurnContext& context) {
        return Decide(options, memory, state, context);
      },
      [&options](const kit::PlaceRequest& request, const kit::TurnContext& context) {
        return Place(options, request, context);
      });
  SaySummary(options, memory);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  return cli::Guarded("curling-ai", [argc, argv] { return Run(argc, argv); });
}
