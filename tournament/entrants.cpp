#include "tournament/entrants.h"

#include "cli/player_names.h"
#include "process/player_process.h"

namespace tournament {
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
    const std::vector<std::string> words = process::SplitCommandLine(entrant.command);
    if (words.empty()) {
      error = "cannot read command line '" + entrant.command + "'";
      return {};
    }
    std::string problem;
    if (process::ResolveProgram(words[0], problem).empty()) {
      error = words[0] + ": " + problem;
      return {};
    }
    // Step 3. Without a name, the program's file name.
    if (entrant.name.empty()) entrant.name = cli::ProgramName(words[0]);
    entrants.push_back(entrant);
  }
  // Step 4. Unique names.
  std::vector<std::string> names;
  names.reserve(entrants.size());
  for (const Entrant& entrant : entrants) names.push_back(entrant.name);
  cli::MakeUnique(names);
  for (size_t i = 0; i < entrants.size(); ++i) entrants[i].name = names[i];
  return entrants;
}

}  // namespace tournament
