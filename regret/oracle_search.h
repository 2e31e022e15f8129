// The patient search for the best last stone: a dense grid of rest points
// in both curls, from draws and guards to hits 45 m behind the tee, every
// one valued on the same samples; the best go on to more samples, then to a
// local refinement, and the winner is chosen on many samples of one set.
#pragma once

#include "regret/last_stone.h"

namespace regret {

struct OracleSettings {
  SampleSet set;  // the samples that choose the shot
  int threads = 1;
  int screen_samples = 32;  // every grid shot
  int keep_after_screen = 200;
  int second_samples = 256;
  int keep_to_refine = 16;
  int refine_samples = 1024;
  int finalists = 4;
  int final_samples = 8192;
};

struct OracleResult {
  ShotTarget target{};
  ShotVelocity velocity{};
  Estimate value;  // on the final samples of the choosing set
  long simulations = 0;
};

OracleResult FindBestLastStone(const GameState& position, const OracleSettings& settings);

}  // namespace regret
