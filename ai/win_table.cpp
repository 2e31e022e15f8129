#include "ai/win_table.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "rules/rules.h"

namespace ai {

namespace {

// Counts of ends by the hammer team's points, from -8 to +8.
constexpr int kMaxPoints = 8;
constexpr std::array<long, 2 * kMaxPoints + 1> kEndScoreCounts = {
#include "ai/end_scores.inc"
};

// Leads beyond this are as good as decided.
constexpr int kMaxLead = 30;
using rules::kMaxEnds;

struct Table {
  // [ends_left][lead + kMaxLead][hammer][extra_on_tie]
  double p[kMaxEnds + 1][2 * kMaxLead + 1][2][2];
};

double Share(int points) {
  long total = 0;
  for (const long c : kEndScoreCounts) total += c;
  assert(total > 0);
  return static_cast<double>(kEndScoreCounts[points + kMaxPoints]) / static_cast<double>(total);
}

// Sudden death with the hammer: win when scoring, play again after a blank,
// lose to a steal.
double ExtraEndsWithHammer() {
  double scored = 0.0;
  for (int s = 1; s <= kMaxPoints; ++s) scored += Share(s);
  return scored / (1.0 - Share(0));
}

// Calls f(lead, hammer, extra_on_tie) for every cell of one row of ends.
template <typename F>
void ForEachCell(F f) {
  for (int lead = -kMaxLead; lead <= kMaxLead; ++lead)
    for (int h = 0; h < 2; ++h)
      for (int extra = 0; extra < 2; ++extra) f(lead, h, extra);
}

// The game over: the lead decides; a tie is a draw, or extra ends played
// by sudden death.
double GameOver(int lead, int h, int extra, double sudden) {
  if (lead == 0 && extra) return h ? sudden : 1.0 - sudden;
  return lead > 0 ? 1.0 : lead < 0 ? 0.0 : 0.5;
}

// One more end: each of the hammer team's scores, with the hammer going to
// the team that did not score (staying after a blank).
double OneMoreEnd(const Table& t, int n, int lead, int h, int extra) {
  double value = 0.0;
  for (int s = -kMaxPoints; s <= kMaxPoints; ++s) {
    const int mine = h ? s : -s;  // the end's points from this side's view
    const int next_lead = std::clamp(lead + mine, -kMaxLead, kMaxLead);
    const int next_hammer = mine > 0 ? 0 : mine < 0 ? 1 : h;
    value += Share(s) * t.p[n - 1][next_lead + kMaxLead][next_hammer][extra];
  }
  return value;
}

const Table& Build() {
  static const Table table = [] {
    Table t{};
    // Step 1. The game over.
    const double sudden = ExtraEndsWithHammer();
    ForEachCell([&](int lead, int h, int extra) {
      t.p[0][lead + kMaxLead][h][extra] = GameOver(lead, h, extra, sudden);
    });
    // Step 2. Each further end from the ends after it.
    for (int n = 1; n <= kMaxEnds; ++n)
      ForEachCell([&](int lead, int h, int extra) {
        t.p[n][lead + kMaxLead][h][extra] = OneMoreEnd(t, n, lead, h, extra);
      });
    return t;
  }();
  return table;
}

}  // namespace

double WinProbability(const GameOutlook& outlook) {
  assert(outlook.ends_left >= 0);
  const int n = std::min(outlook.ends_left, kMaxEnds);
  const int lead = std::clamp(outlook.lead, -kMaxLead, kMaxLead);
  return Build().p[n][lead + kMaxLead][outlook.hammer ? 1 : 0][outlook.extra_on_tie ? 1 : 0];
}

double EndScoreShare(int points) {
  return points < -kMaxPoints || points > kMaxPoints ? 0.0 : Share(points);
}

}  // namespace ai
