#include "analysis/shot_situations.h"

#include <algorithm>
#include <array>
#include <string>

#include "record/record_digest.h"
#include "rules/mixed_doubles.h"
#include "rules/rules.h"

namespace analysis {

RecordedGame ShotsOf(const record::MatchRecord& record) {
  RecordedGame game;
  game.rules = record.rules;
  game.record_digest = record::RecordDigest(record);
  // Step 1. The game: its players (names since format 3; before, the
  // command lines), the referee's error and its last end.
  game.players = {record.names[0], record.names[1]};
  game.noise = record.options.noise;
  const int last_end = record.options.ends - 1;
  // Step 2. Each shot, with the score before its end and the power plays
  // its end's placement left, as the end and placement lines before it
  // tell them. A game from a situation starts from its score and power plays.
  std::array<int, 2> totals{}, power_plays{rules::mixed_doubles::kPowerPlaysPerGame,
                                           rules::mixed_doubles::kPowerPlaysPerGame};
  if (record.start) {
    totals = record.start->score;
    if (record.rules == rules::RuleSet::kMixedDoubles) power_plays = record.start->power_plays;
  }
  auto end_line = record.ends.begin();
  auto placement = record.placements.begin();
  for (const record::RecordedShot& recorded : record.shots) {
    for (; end_line != record.ends.end() && end_line->line < recorded.line; ++end_line)
      for (int t = 0; t < 2; ++t) totals[t] = static_cast<int>(end_line->totals[t]);
    for (; placement != record.placements.end() && placement->line < recorded.line; ++placement)
      power_plays = placement->power_plays;
    const int thrower = static_cast<int>(recorded.team);
    const int other = 1 - thrower;
    ShotToAnalyse shot;
    shot.end = recorded.end;
    shot.shot = recorded.shot;
    shot.team = std::string(1, rules::TeamLetter(recorded.team));
    shot.sent = recorded.sent;
    // An extra end is the game's last as far as the thrower knows.
    shot.before.shot_num = recorded.shot;
    shot.before.current_end = recorded.end;
    shot.before.last_end = std::max(last_end, recorded.end);
    // The odd stones are the hammer's.
    shot.before.turn_flag = static_cast<uint8_t>(recorded.shot % 2);
    std::copy(recorded.before.begin(), recorded.before.end(), shot.before.stones);
    shot.after = shot.before;
    shot.after.shot_num = recorded.shot + 1;
    std::copy(recorded.stones.begin(), recorded.stones.end(), shot.after.stones);
    shot.lead = totals[thrower] - totals[other];
    shot.power_plays = {power_plays[thrower], power_plays[other]};
    game.shots.push_back(shot);
  }
  return game;
}

}  // namespace analysis
