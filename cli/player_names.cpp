#include "cli/player_names.h"

#include <map>
#include <set>

namespace cli {

std::string ProgramName(const std::string& program) {
  return program.substr(program.rfind('/') + 1);
}

void MakeUnique(std::vector<std::string>& names, const std::vector<bool>& given) {
  const auto is_given = [&given](size_t i) { return i < given.size() && given[i]; };
  // Step 1. Every name held, and the given ones first in their names' order.
  std::set<std::string> taken(names.begin(), names.end());
  std::map<std::string, int> seen;
  for (size_t i = 0; i < names.size(); ++i)
    if (is_given(i)) seen[names[i]] = 1;
  // Step 2. The others: a name held before gets the next free suffix.
  for (size_t i = 0; i < names.size(); ++i) {
    if (is_given(i)) continue;
    std::string& name = names[i];
    int& count = seen[name];
    if (++count == 1) continue;
    while (taken.contains(name + "-" + std::to_string(count))) ++count;
    name += "-" + std::to_string(count);
    taken.insert(name);
  }
}

}  // namespace cli
