#include "tournament/entrants.h"

#include <map>
#include <set>

#include "process/player_process.h"

namespace referee::tournament {
namespace {

bool NameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '+' || c == '-';
}

// The length of a leading "NAME=", or 0 when the text has none.
size_t NamePrefix(const std::string& spec) {
  size_t i = 0;
  while (i < spec.size() && NameCharacter(spec[i])) ++i;
  return i > 0 && i < spec.size() && spec[i] == '=' ? i + 1 : 0;
}

}  // namespace

std::vector<Entrant> NameEntrants(const std::vector<std::string>& specs, std::string& error) {
  std::vector<Entrant> entrants;
  if (specs.size() > static_cast<size_t>(kMaxEntrants)) {
    error = "more than " + std::to_string(kMaxEntrants) + " players";
    return {};
  }
  for (const std::string& spec : specs) {
    // Step 1. The name given, and the command.
    const size_t prefix = NamePrefix(spec);
    Entrant entrant{spec.substr(0, prefix > 0 ? prefix - 1 : 0), spec.substr(prefix)};
    // Step 2. The command must split and its program must run.
    const std::vector<std::string> words = SplitCommandLine(entrant.command);
    if (words.empty()) {
      error = "cannot read command line '" + entrant.command + "'";
      return {};
    }
    std::string problem;
    if (ResolveProgram(words[0], problem).empty()) {
      error = words[0] + ": " + problem;
      return {};
    }
    // Step 3. Without a name, the program's file name.
    if (entrant.name.empty()) entrant.name = words[0].substr(words[0].rfind('/') + 1);
    entrants.push_back(entrant);
  }
  // Step 4. Unique names: a name's second holder and later get -2, -3, ...,
  // skipping every suffixed name that another player holds already.
  std::set<std::string> taken;
  for (const Entrant& entrant : entrants) taken.insert(entrant.name);
  std::map<std::string, int> seen;
  for (Entrant& entrant : entrants) {
    int& count = seen[entrant.name];
    if (++count == 1) continue;
    while (taken.contains(entrant.name + "-" + std::to_string(count))) ++count;
    entrant.name += "-" + std::to_string(count);
    taken.insert(entrant.name);
  }
  return entrants;
}

}  // namespace referee::tournament
