// The execution error that the referee applies, learnt from the player's own
// shots: the protocol does not say it, and a player that plans for 0.145 m
// on a sheet without error (or with twice as much) misjudges every shot.
//
// When nothing that was in play before the player's last shot has moved by
// its next turn, its stone rests where the shot took it with nothing in the
// way: the aimed rest point moved by the error alone. Those offsets give the
// error's deviation, by their median (robust to the few stones that the
// other side's shot moved).
#pragma once

#include <vector>

#include "sim/simulator.h"

namespace ai {

class NoiseEstimate {
 public:
  // `prior`: the deviation assumed until two shots have been seen (or one
  // that rested exactly where it was aimed: no error at all).
  explicit NoiseEstimate(double prior) : prior_(prior) {}

  // `before`: the position of the player's last shot (its shot_num the
  // stone thrown) and `aimed` the rest point it aimed at; `now`: the
  // position of its next turn in the same end. Keeps the offset when it can
  // only be the error's.
  void Observe(const GameState& before, ShotTarget aimed, const GameState& now);

  // The deviation in metres, per axis.
  double Sigma() const;

  int Observations() const { return static_cast<int>(offsets_.size() / 2); }

 private:
  double prior_;
  std::vector<double> offsets_;  // |dx| and |dy| of each observed shot
  bool exact_shot_seen_ = false;  // a shot rested where it was aimed
};

}  // namespace ai
