// A game as data: who plays it, under which rules (the defaults are the
// standard game's: ten ends, 228 s a team an end, an execution error of
// 0.145 m; or mixed doubles'), and how it ended. The match plays it, the
// record keeps it, the tournament counts it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rules/rule_set.h"
#include "rules/rules.h"
#include "rules/situation.h"
#include "seeds/seeding.h"

namespace rules {

struct Player {
  std::string command_line;          // as the user gave it: recorded
  std::vector<std::string> command;  // the words run
  std::string name;                  // shown and recorded; "" shows the command line
};

// The name a player is shown by: its name, else its command line.
inline const std::string& ShownName(const Player& player) {
  return player.name.empty() ? player.command_line : player.name;
}

// The rules a game is played under. The match's own settings (how its
// players run, its time-outs) join them in options/game_options.h.
struct GameRules {
  RuleSet rules = RuleSet::kStandard;
  int ends = kStandardEnds;            // DefaultEnds(rules) unless given
  std::optional<double> time_seconds;  // total per team; default by the rule set
  double noise = kDefaultNoise;        // execution error, metres per axis
  seeds::Seeding seeding;              // of each shot's execution error
};

// How a game ended. A failure names the team that failed and loses it.
enum class Ending {
  kScore,
  kDraw,
  kCrash,
  kDisconnect,
  kIllegalReply,
  kNonFiniteVelocity,
  kTimeForfeit,
  kNoAnswer,
  kStoppedReading,    // left a message unread for the stall limit
  kOverLimit,         // went over its memory limit
  kUnsupportedRules,  // did not agree to play the game's rules
  kAborted,           // the referee was stopped: nobody wins
};

const char* EndingName(Ending ending);
// How a team that failed ended its game, in plain words ("crashed"); for
// kScore and kDraw, how the game was played ("played out").
const char* EndingWords(Ending ending);
inline constexpr Ending kEveryEnding[] = {Ending::kScore,
                                          Ending::kDraw,
                                          Ending::kCrash,
                                          Ending::kDisconnect,
                                          Ending::kIllegalReply,
                                          Ending::kNonFiniteVelocity,
                                          Ending::kTimeForfeit,
                                          Ending::kNoAnswer,
                                          Ending::kStoppedReading,
                                          Ending::kOverLimit,
                                          Ending::kUnsupportedRules,
                                          Ending::kAborted};

struct GameResult {
  std::optional<Team> winner;
  Ending ending = Ending::kScore;
  std::optional<Team> failed;
  std::string detail;                      // what happened, for failures and aborts
  std::array<std::vector<int>, 2> points;  // per end played (from the start's end), per team
  std::array<int, 2> totals{};             // the start's score and the points of every end played
  // The first end played and the score before it: a situation's; else 0 and 0-0.
  int first_end = 0;
  std::array<int, 2> start_score{};
  std::array<int64_t, 2> time_used_ms{};  // thinking time each team used
  // Stones each team threw (placements are not shots): a team that failed
  // before its first shot did not play the game.
  std::array<int, 2> shots{};
  Team first_hammer = Team::kB;
  RuleSet rules = RuleSet::kStandard;
  // Mixed doubles: the end (from 0) of each team's power play, if it took one.
  std::array<std::optional<int>, 2> power_play_end;
  int stop_signal = 0;    // the signal that aborted the game
  bool isolated = false;  // both players ran isolated
  // What each player reported of itself on tally lines: the latest value of
  // each name ("safety stops").
  std::array<std::map<std::string, int64_t>, 2> tallies;
};

}  // namespace rules
