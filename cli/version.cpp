/*
 * Joins a program's name and the project version string with one space.
 */
#include "cli/version.h"

#include "curlsim/version.h"

namespace cli {

std::string ProgramVersion(std::string_view program) {
  return std::string(program) + " " + CURLSIM_VERSION_STRING;
}

}  // namespace cli
