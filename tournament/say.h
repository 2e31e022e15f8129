// What the tournament says on standard error, one line at a time. A message
// can carry names, paths, reasons and details from outside (the command
// line, results files, the players through their referee): each control
// character and invalid byte in it is shown as \xNN, so that none reaches a
// terminal as an escape sequence (protocol::ShowBytes).
#pragma once

#include <string_view>

namespace tournament {

// "curling-tournament: MESSAGE" and a line end.
void Say(std::string_view message);

}  // namespace tournament
