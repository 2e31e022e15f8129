// baseline-random: a random target in and around the house, with a random
// curl. The same --seed plays the same shots in the same order.
#include <cstdint>
#include <random>
#include <string>

#include "cli/cli_checks.h"
#include "cli/shared_options.h"
#include "cli/version.h"
#include "kit/protocol_loop.h"
#include "rules/sheet.h"

namespace {

// Targets lie in this box: across most of the sheet's width, from behind the
// house to the guards in front of it (metres from the tee).
constexpr double kHalfWidth = 2.0;
constexpr double kBehind = 2.0;
constexpr double kInFront = 3.0;

// A uniform number in [0, 1) from 53 bits: the same on every platform,
// unlike the standard distributions.
double Uniform(std::mt19937_64& generator) {
  return static_cast<double>(generator() >> 11) * 0x1.0p-53;
}

int Run(int argc, char** argv) {
  CLI::App app{"A curling player that throws at a random target in and around the house."};
  std::string seed_text = "1";
  cli::AddSeed(app, seed_text, "seed of the player's generator")->capture_default_str();
  if (const auto status =
          cli::Parse(app, argc, argv, "baseline-random", cli::ProgramVersion("baseline-random")))
    return *status;
  std::mt19937_64 generator(cli::ParseSeed(seed_text));
  return kit::RunProtocolLoop(
      [&generator](const GameState&) {
        const double x = rules::sheet::kTeeX + (2.0 * Uniform(generator) - 1.0) * kHalfWidth;
        const double y = rules::sheet::kTeeY - kBehind + Uniform(generator) * (kBehind + kInFront);
        const auto curl = static_cast<uint8_t>(generator() & 1u);
        ShotVelocity shot{};
        CreateShot(ShotTarget{static_cast<float>(x), static_cast<float>(y), curl}, &shot);
        return shot;
      },
      kit::TakeTheHouse);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::Guarded("baseline-random", [argc, argv] { return Run(argc, argv); });
}
