// The name and version that a program prints for --version and that the
// files it writes keep ("curling-match 0.2.0"). The number is the project's,
// set once in the top CMakeLists.txt; only version.cpp sees it, so a new
// number rebuilds one file.
#pragma once

#include <string>
#include <string_view>

namespace cli {

std::string ProgramVersion(std::string_view program);

}  // namespace cli
