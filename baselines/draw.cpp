// baseline-draw: draws every stone to the tee, alternating the curl from one
// of its stones to the next. A yardstick for a tournament.
#include "cli/cli_checks.h"
#include "cli/version.h"
#include "kit/protocol_loop.h"
#include "rules/sheet.h"

namespace {

int Run(int argc, char** argv) {
  CLI::App app{"A curling player that draws every stone to the tee, curls alternating."};
  if (const auto status =
          cli::Parse(app, argc, argv, "baseline-draw", cli::ProgramVersion("baseline-draw")))
    return *status;
  return kit::RunProtocolLoop(
      [](const GameState& state) {
        // The player's stones are every other index: 0, 2, 4, ... or 1, 3, 5, ...
        const auto curl = static_cast<uint8_t>((state.shot_num / 2) % 2);
        ShotVelocity shot{};
        CreateShot(ShotTarget{rules::sheet::kTee.x, rules::sheet::kTee.y, curl}, &shot);
        return shot;
      },
      kit::TakeTheHouse);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::Guarded("baseline-draw", [argc, argv] { return Run(argc, argv); });
}
