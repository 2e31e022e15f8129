/*
 * Builds the text a person watching a game reads: the seeding said before the game, a progress
 * line per end, and the scoreboard. Each function returns a string and prints nothing itself. The
 * scoreboard shortens the names, sizes its name column from them and lines up the end columns with
 * fixed-width cells.
 */
#include "match/scoreboard.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace match {

// Time left is the mean time per end so far times the ends still planned. End index 2 of 10 after
// 1.2 s gives 3 done, 0.4 s an end, and 7 × 0.4 = 2.8 s to go. The max keeps it at 0 once the ends
// played reach those planned.
std::string FormatProgress(const EndProgress& p) {
  const int done = p.end + 1;
  const double per_end = p.elapsed_seconds / done;
  const double to_go = per_end * std::max(0, p.ends_planned - done);
  // snprintf cuts a longer line to fit the 160 bytes, its terminating zero included.
  char line[160];
  std::snprintf(line, sizeof line,
                "end %d/%d  A %d  B %d  |  A %d - %d B  |  %.1f s, about %.1f s to go", done,
                p.ends_planned, p.points[0], p.points[1], p.totals[0], p.totals[1],
                p.elapsed_seconds, to_go);
  return line;
}

std::string FormatSeedingAtStart(const seeds::Seeding& seeding) {
  if (seeding.derivation() == seeds::Derivation::kPublic)
    return "public seed " + std::to_string(seeding.seed());
  return "seed: secret, shown when the game ends";
}

std::string FormatSecretAtEnd(const seeds::Seeding& seeding) {
  if (seeding.derivation() == seeds::Derivation::kPublic) return "";
  return "Secret: " + seeds::Hex(seeding.secret()) + ", the key of every shot's seed\n";
}

namespace {

// A command shown with its program's folder left out.
std::string ShortName(const std::string& command) {
  // Only the program, before the first space, is searched for its last slash, so "/usr/bin/ai
  // --deep" gives "ai --deep". With no space, rfind from npos searches the whole command.
  const size_t space = command.find(' ');
  const size_t slash = command.rfind('/', space);
  return slash == std::string::npos ? command : command.substr(slash + 1);
}

}  // namespace

std::string FormatScoreboard(const rules::GameResult& result,
                             const std::array<std::string, 2>& full_names) {
  const std::array<std::string, 2> names = {ShortName(full_names[0]), ShortName(full_names[1])};
  const size_t ends = std::max(result.points[0].size(), result.points[1].size());
  // A label is letter, space, name and " *", the name plus 4 characters. Since width is at least
  // the longest name plus 4, label.resize pads and never cuts.
  size_t width = 4;
  for (const std::string& n : names) width = std::max(width, n.size() + 4);
  std::string out;
  char cell[32];

  // A game started from a situation shows the score it started from first.
  const bool started = result.first_end > 0 || result.start_score != std::array<int, 2>{};
  out += "Team";
  out += std::string(width - 4, ' ');
  if (started) out += " From";
  for (size_t e = 0; e < ends; ++e) {
    // Columns are numbered by the game's own ends, 1-based, so a game started at end index 3 shows
    // 4, 5, and so on.
    std::snprintf(cell, sizeof cell, "%4zu", e + 1 + static_cast<size_t>(result.first_end));
    out += cell;
  }
  out += "  Total\n";
  for (rules::Team team : {rules::Team::kA, rules::Team::kB}) {
    const int t = static_cast<int>(team);
    std::string label = std::string(1, rules::TeamLetter(team)) + " " + names[t];
    if (team == result.first_hammer) label += " *";
    label.resize(width, ' ');
    out += label;
    if (started) {
      std::snprintf(cell, sizeof cell, "%5d", result.start_score[t]);
      out += cell;
    }
    for (int points : result.points[t]) {
      std::snprintf(cell, sizeof cell, "%4d", points);
      out += cell;
    }
    // A team with fewer ends than the other gets blank four-wide cells, so its total still lines
    // up.
    for (size_t e = result.points[t].size(); e < ends; ++e) out += "    ";
    std::snprintf(cell, sizeof cell, "  %5d\n", result.totals[t]);
    out += cell;
  }
  out += started ? "(* hammer in the first end played)\n" : "(* hammer in the first end)\n";
  // Mixed doubles: each team's power play, if it took one.
  if (result.rules == rules::RuleSet::kMixedDoubles) {
    out += "Power plays:";
    for (rules::Team team : {rules::Team::kA, rules::Team::kB}) {
      const std::optional<int> end = result.power_play_end[static_cast<int>(team)];
      out += std::string(team == rules::Team::kA ? " " : ", ") + rules::TeamLetter(team) +
             (end ? " in end " + std::to_string(*end + 1) : std::string(" none"));
    }
    out += "\n";
  }
  // What each player reported of itself ("A ai reported: safety stops 2").
  for (rules::Team team : {rules::Team::kA, rules::Team::kB}) {
    const int t = static_cast<int>(team);
    if (result.tallies[t].empty()) continue;
    out += std::string(1, rules::TeamLetter(team)) + " " + names[t] + " reported:";
    const char* separator = " ";
    for (const auto& [name, value] : result.tallies[t]) {
      out += separator + name + " " + std::to_string(value);
      separator = ", ";
    }
    out += "\n";
  }

  out += "Result: ";
  // Without a winner, an aborted game is shown as unfinished and any other ending as a draw.
  if (result.winner) {
    out += std::string(1, rules::TeamLetter(*result.winner)) + " wins " +
           std::to_string(result.totals[static_cast<int>(*result.winner)]) + "-" +
           std::to_string(result.totals[static_cast<int>(rules::Other(*result.winner))]);
  } else if (result.ending == rules::Ending::kAborted) {
    out += "unfinished at " + std::to_string(result.totals[0]) + "-" +
           std::to_string(result.totals[1]);
  } else {
    out += "draw " + std::to_string(result.totals[0]) + "-" + std::to_string(result.totals[1]);
  }
  out += std::string(" (") + rules::EndingName(result.ending);
  if (!result.detail.empty()) out += ": " + result.detail;
  out += ")\n";
  return out;
}

}  // namespace match
