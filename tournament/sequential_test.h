// The sequential test of a run (SPRT on pairing 0): it reads the pairs in
// schedule order, one at a time, and stops at the first whose LLR crosses a
// bound, so that where a run stops depends neither on the concurrency nor on
// the order in which its games finish.
#pragma once

#include "tournament/standings.h"
#include "tournament/stats.h"

namespace referee::tournament {

class SequentialTest {
 public:
  explicit SequentialTest(const stats::SprtParameters& parameters);

  // Reads the pairs that `standings` completed since the last call, up to the
  // first gap in schedule order; once decided, reads nothing more.
  void Update(const Standings& standings);
  const stats::SprtResult& Result() const { return result_; }
  bool Decided() const { return result_.decision != stats::SprtDecision::kNone; }

 private:
  stats::SprtParameters parameters_;
  stats::Pentanomial pairs_;  // pairs 0 to pairs_.Pairs() - 1
  stats::SprtResult result_;
};

}  // namespace referee::tournament
