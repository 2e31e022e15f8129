/*
 * Gives the isolation modes by their command-line names, in a map built once.
 */
#include "options/game_options.h"

namespace options {

const std::map<std::string, Isolation>& IsolationModes() {
  // Being a function-local static, the map is built on first call, so callers' own static
  // initialisers can use it.
  static const std::map<std::string, Isolation> modes = {{"auto", Isolation::kWherePossible},
                                                         {"required", Isolation::kRequired},
                                                         {"off", Isolation::kOff}};
  return modes;
}

}  // namespace options
