// The players of a tournament as the user names them: NAME=COMMAND or
// COMMAND, each COMMAND split as a shell splits words.
#pragma once

#include <string>
#include <vector>

namespace tournament {

// The most players a tournament takes (a round robin of them is half a
// million pairings), and the most games a pairing.
inline constexpr int kMaxEntrants = 1000;
inline constexpr int kMaxGamesPerPairing = 1'000'000;

struct Entrant {
  std::string name;     // unique within the tournament
  std::string command;  // as given, passed to curling-match
};

// Names the entrants: NAME= when given (a name is letters, digits and
// "._+-", followed by '='), else the program's file name; equal names get
// "-2", "-3", ... in order. Sets `error` and returns {} on a command that
// cannot be split or run, or more than kMaxEntrants players.
std::vector<Entrant> NameEntrants(const std::vector<std::string>& specs, std::string& error);

}  // namespace tournament
