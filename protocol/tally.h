// Tally lines: counts a player keeps of itself (its safety stops, say) and
// reports on its standard error as "tally: NAME N", NAME 1 to 32 lowercase
// letters, digits and single spaces (neither first nor last), N a decimal
// whole number from 0 to 2^31-1. The referee keeps the latest value of each
// name, for at most kMaxTallies names a player, and shows them with the
// result instead of relaying the lines: a count that changes every move
// costs no line of output, and a player cannot grow the referee's memory
// with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace protocol {

inline constexpr std::string_view kTallyPrefix = "tally: ";
inline constexpr size_t kMaxTallyNameBytes = 32;
inline constexpr int64_t kMaxTallyValue = 2'147'483'647;
// Names past this many are ignored.
inline constexpr size_t kMaxTallies = 8;

// A player's tallies: the latest value of each name.
using Tallies = std::map<std::string, int64_t>;

struct Tally {
  std::string name;
  int64_t value = 0;
};

// Whether `name` may name a tally.
bool IsTallyName(std::string_view name);

// The tally that `line` (without its line end) reports, or nothing when it
// is any other line.
std::optional<Tally> ParseTally(std::string_view line);

// The line that reports `value` for `name`, without a line end; both must
// be valid.
std::string TallyLine(std::string_view name, int64_t value);

// Keeps `tally` as its name's latest value, unless its name is new and
// `tallies` holds kMaxTallies names already. Returns whether it was kept.
bool KeepTally(Tallies& tallies, const Tally& tally);

}  // namespace protocol
