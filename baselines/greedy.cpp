// baseline-greedy: one ply, with no execution error, for the best score if
// the end stopped after this shot (see greedy_shot.h).
#include "cli/cli_checks.h"
#include "cli/version.h"
#include "kit/protocol_loop.h"
#include "tactics/greedy_shot.h"

namespace {

int Run(int argc, char** argv) {
  CLI::App app{
      "A curling player that plays each of about 150 targets, with both curls, "
      "once without error and keeps the best."};
  if (const auto status =
          cli::Parse(app, argc, argv, "baseline-greedy", cli::ProgramVersion("baseline-greedy")))
    return *status;
  return kit::RunProtocolLoop(
      [](const GameState& state, const kit::TurnContext& context) {
        return tactics::ChooseGreedyShot(state, context.rules).velocity;
      },
      kit::TakeTheHouse);
}

}  // namespace

int main(int argc, char** argv) {
  return cli::Guarded("baseline-greedy", [argc, argv] { return Run(argc, argv); });
}
