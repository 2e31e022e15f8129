#include "tournament/sequential_test.h"

namespace tournament {

SequentialTest::SequentialTest(const stats::SprtParameters& parameters)
    : parameters_(parameters), result_(stats::Sprt(pairs_, parameters)) {}

void SequentialTest::Update(const Standings& standings) {
  while (!Decided()) {
    const auto pair = standings.FirstPairingPair(next_pair_);
    if (!pair) return;
    ++next_pair_;
    // A pair with a game not played tells nothing of the players' strength.
    if (!pair->outcomes) continue;
    pairs_.Add(pair->outcomes->first, pair->outcomes->second);
    result_ = stats::Sprt(pairs_, parameters_);
  }
}

}  // namespace tournament
