#include "ai/doubles_win_table.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "rules/rules.h"

namespace ai {

namespace {

using rules::mixed_doubles::Choice;

// Counts of ends by the hammer team's points, from -8 to +8: without a
// power play, then with one.
constexpr int kMaxPoints = 8;
constexpr std::array<std::array<long, 2 * kMaxPoints + 1>, 2> kEndScoreCounts = {{
#include "ai/end_scores_mixed_doubles.inc"
}};

// Leads beyond this are as good as decided.
constexpr int kMaxLead = 30;
using rules::kMaxEnds;
constexpr int kMaxPowerPlays = rules::mixed_doubles::kPowerPlaysPerGame;
// Enough rounds for the sudden-death value to settle to double precision.
constexpr int kSuddenDeathRounds = 200;

double Share(int points, bool power_play) {
  const auto& counts = kEndScoreCounts[power_play ? 1 : 0];
  long total = 0;
  for (const long c : counts) total += c;
  assert(total > 0);
  const int index = points + kMaxPoints;
  return static_cast<double>(counts[static_cast<size_t>(index)]) / static_cast<double>(total);
}

// The deciding side in sudden death (extra ends, no power play): with the
// house it wins when it scores and, after a blank, the other side decides;
// with the guard it wins on a steal and decides again after a blank. It
// takes the better, so its chance W is the fixed point of
// W = max(scored + blank (1 - W), stolen + blank W).
struct SuddenDeath {
  double win = 0.5;
  Choice best = Choice::kHouse;
};
SuddenDeath SuddenDeathForDecider() {
  double scored = 0.0, stolen = 0.0;
  for (int s = 1; s <= kMaxPoints; ++s) {
    scored += Share(s, false);
    stolen += Share(-s, false);
  }
  const double blank = Share(0, false);
  SuddenDeath sudden;
  for (int round = 0; round < kSuddenDeathRounds; ++round)
    sudden.win = std::max(scored + blank * (1.0 - sudden.win), stolen + blank * sudden.win);
  if (stolen + blank * sudden.win > scored + blank * (1.0 - sudden.win))
    sudden.best = Choice::kGuard;
  return sudden;
}

// The deciding side's chances: [ends_left][lead + kMaxLead][own power
// plays][other's][extra_on_tie], with the best placement that gives it.
struct Table {
  double p[kMaxEnds + 1][2 * kMaxLead + 1][kMaxPowerPlays + 1][kMaxPowerPlays + 1][2];
  Choice best[kMaxEnds + 1][2 * kMaxLead + 1][kMaxPowerPlays + 1][kMaxPowerPlays + 1][2];
};

// A cell from either side's view: the other side deciding is one less the
// decider's chance.
double Lookup(const Table& t, int n, int lead, bool decides, int own, int other, int extra) {
  const int l = std::clamp(decides ? lead : -lead, -kMaxLead, kMaxLead);
  const double p =
      decides ? t.p[n][l + kMaxLead][own][other][extra] : t.p[n][l + kMaxLead][other][own][extra];
  return decides ? p : 1.0 - p;
}

// The decider's chance with one placement: each of the end's scores for
// the hammer, then the next end's decider (after a blank, the team that
// delivered first).
double WithPlacement(const Table& t, int n, int lead, int own, int other, int extra,
                     Choice choice) {
  const bool hammer = choice != Choice::kGuard;
  const bool power_play = choice == Choice::kPowerPlay;
  const int own_after = power_play ? own - 1 : own;
  double value = 0.0;
  for (int s = -kMaxPoints; s <= kMaxPoints; ++s) {
    const int mine = hammer ? s : -s;
    const bool decides_next = mine < 0 || (mine == 0 && !hammer);
    value +=
        Share(s, power_play) * Lookup(t, n - 1, lead + mine, decides_next, own_after, other, extra);
  }
  return value;
}

// One cell of the decider's chances, from the row of one end fewer.
void FillCell(Table& t, int n, int lead, int own, int other, int extra, const SuddenDeath& sudden) {
  double& p = t.p[n][lead + kMaxLead][own][other][extra];
  Choice& best = t.best[n][lead + kMaxLead][own][other][extra];
  // Step 1. The game over: the lead decides; a tie is a draw, or sudden
  // death, where the decider takes the house or the guard, whichever its
  // chance says.
  if (n == 0) {
    p = lead > 0 ? 1.0 : lead < 0 ? 0.0 : extra ? sudden.win : 0.5;
    best = lead == 0 && extra ? sudden.best : Choice::kHouse;
    return;
  }
  // Step 2. An end to play: the best of the placements allowed.
  best = Choice::kHouse;
  p = WithPlacement(t, n, lead, own, other, extra, Choice::kHouse);
  for (const Choice choice : {Choice::kGuard, Choice::kPowerPlay}) {
    if (choice == Choice::kPowerPlay && own == 0) continue;
    const double v = WithPlacement(t, n, lead, own, other, extra, choice);
    if (v > p) {
      p = v;
      best = choice;
    }
  }
}

const Table& Build() {
  static const Table table = [] {
    Table t{};
    const SuddenDeath sudden = SuddenDeathForDecider();
    for (int n = 0; n <= kMaxEnds; ++n)
      for (int lead = -kMaxLead; lead <= kMaxLead; ++lead)
        for (int own = 0; own <= kMaxPowerPlays; ++own)
          for (int other = 0; other <= kMaxPowerPlays; ++other)
            for (int extra = 0; extra < 2; ++extra) FillCell(t, n, lead, own, other, extra, sudden);
    return t;
  }();
  return table;
}

int Clamped(int power_plays) { return std::clamp(power_plays, 0, kMaxPowerPlays); }

}  // namespace

double DoublesWinProbability(const DoublesOutlook& outlook) {
  assert(outlook.ends_left >= 0);
  return Lookup(Build(), std::min(outlook.ends_left, kMaxEnds), outlook.lead, outlook.decides,
                Clamped(outlook.own_power_plays), Clamped(outlook.other_power_plays),
                outlook.extra_on_tie ? 1 : 0);
}

ValuedPlacement BestPlacement(const DoublesOutlook& outlook) {
  assert(outlook.decides && outlook.ends_left >= 0);
  const Table& t = Build();
  const int n = std::min(outlook.ends_left, kMaxEnds);
  const int lead = std::clamp(outlook.lead, -kMaxLead, kMaxLead) + kMaxLead;
  const int own = Clamped(outlook.own_power_plays), other = Clamped(outlook.other_power_plays);
  const int extra = outlook.extra_on_tie ? 1 : 0;
  return {t.best[n][lead][own][other][extra], t.p[n][lead][own][other][extra]};
}

double DoublesEndScoreShare(int points, bool power_play) {
  return points < -kMaxPoints || points > kMaxPoints ? 0.0 : Share(points, power_play);
}

}  // namespace ai
