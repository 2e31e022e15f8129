#include "tournament/sequential_test.h"

namespace referee::tournament {

SequentialTest::SequentialTest(const stats::SprtParameters& parameters)
    : parameters_(parameters), result_(stats::Sprt(pairs_, parameters)) {}

void SequentialTest::Update(const Standings& standings) {
  while (!Decided()) {
    const auto pair = standings.FirstPairingPair(static_cast<int>(pairs_.Pairs()));
    if (!pair) return;
    pairs_.Add(pair->first, pair->second);
    result_ = stats::Sprt(pairs_, parameters_);
  }
}

}  // namespace referee::tournament
