// Whether the referee applies any execution error, learnt from the player's
// own shots: the protocol does not say, and a player that plans for 0.145 m
// on a sheet without error misjudges every shot.
//
// When nothing that was in play before the player's last shot has moved by
// its next turn, its stone rests where the shot took it: the aimed rest
// point moved by the error, or by the other side's stone. One such stone
// that rests exactly where it was aimed shows a sheet without error. Any
// other deviation is kept as the prior: the offsets are too often the other
// side's doing (it hits the stone just thrown) to measure the error by.
#pragma once

#include "curlsim/simulator.h"

namespace ai {

class NoiseEstimate {
 public:
  // `prior`: the deviation assumed until a shot shows there is none.
  explicit NoiseEstimate(double prior) : prior_(prior) {}

  // `before`: the position of the player's last shot (its shot_num the
  // stone thrown) and `aimed` the rest point it aimed at; `now`: the
  // position of its next turn in the same end.
  void Observe(const GameState& before, ShotTarget aimed, const GameState& now);

  // The deviation in metres, per axis: the prior, or 0.
  double Sigma() const { return exact_shot_seen_ ? 0.0 : prior_; }

  // Shots whose stone rested with nothing else moved.
  int Observations() const { return observations_; }

 private:
  double prior_;
  int observations_ = 0;
  bool exact_shot_seen_ = false;
};

}  // namespace ai
