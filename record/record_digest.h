// A digest of what decides a recorded game, so that a file made from a
// record (its analysis) can name the record it was made from by content
// rather than by its players' names or command lines, which two runs may
// share and one game may show differently.
#pragma once

#include <string>

#include "record/match_record.h"

namespace record {

// SipHash-2-4 under a fixed key over the record's options and start, every
// placement and shot line (the stones placed, the velocities sent and
// played, the shots' seeds, where the stones came to rest) and the secret
// line, each without its thinking time: 16 hex digits. The names, command
// lines, versions, clocks and result do not change it; any stone does.
std::string RecordDigest(const MatchRecord& record);

}  // namespace record
