// baseline-greedy: one ply, with no execution error, for the best score if
// the end stopped after this shot (see greedy_shot.h).
#include "kit/command_line.h"
#include "tactics/greedy_shot.h"
#include "kit/protocol_loop.h"

int main(int argc, char** argv) {
  CLI::App app{
      "A curling player that plays each of about 150 targets, with both curls, "
      "once without error and keeps the best."};
  if (const auto status = baselines::ParseCommandLine(app, argc, argv)) return *status;
  return baselines::RunProtocolLoop(
      [](const GameState& state) { return baselines::ChooseGreedyShot(state).velocity; });
}
