/*
 * Writes each message to standard error, prefixed and flushed at once.
 */
#include "tournament/say.h"

#include <iostream>

#include "protocol/messages.h"

namespace tournament {

void Say(std::string_view message) {
  std::cerr << "curling-tournament: " << protocol::ShowBytes(message) << "\n" << std::flush;
}

}  // namespace tournament
