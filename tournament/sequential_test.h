// The sequential test of a run (SPRT on pairing 0): it reads the pairs in
// schedule order, one at a time, and stops at the first whose LLR crosses a
// bound, so that where a run stops depends neither on the concurrency nor on
// the order in which its games finish.
#pragma once

#include "tournament/standings.h"
#include "tournament/stats.h"

namespace tournament {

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
  int next_pair_ = 0;         // the pairs before it are read
  stats::Pentanomial pairs_;  // of those, the pairs whose two games were played
  stats::SprtResult result_;
};

}  // namespace tournament
