// The names players go by in titles and tables, when the user names none:
// the program's file name, made unique. A tournament and a single game name
// them alike.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The file name of the program that a command runs: "curling-ai" for the
// program "/opt/curling/bin/curling-ai".
std::string ProgramName(const std::string& program);

// Unique names, in order: a name's second holder and later get "-2", "-3",
// ..., skipping every suffixed name that another player holds already. A
// name marked in `given` (the user's own) is kept as it is, and counts as
// the first holder of its name.
void MakeUnique(std::vector<std::string>& names, const std::vector<bool>& given = {});

}  // namespace cli
