/*
 * Reads, checks and writes tally lines, each a fixed prefix, a name, one space and a non-negative
 * decimal value, and keeps them in a map of bounded size; a line that TallyLine writes parses back
 * with ParseTally.
 */
#include "protocol/tally.h"

#include <cassert>
#include <charconv>

namespace protocol {

// A name is words of lower-case letters and digits joined by single spaces, none at either end:
// "ab  c" fails at its second space.
bool IsTallyName(std::string_view name) {
  if (name.empty() || name.size() > kMaxTallyNameBytes) return false;
  if (name.front() == ' ' || name.back() == ' ') return false;
  char before = '\0';
  for (const char c : name) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!word && !(c == ' ' && before != ' ')) return false;
    before = c;
  }
  return true;
}

std::optional<Tally> ParseTally(std::string_view line) {
  // Step 1. The prefix, then the name up to the last space.
  if (!line.starts_with(kTallyPrefix)) return std::nullopt;
  line.remove_prefix(kTallyPrefix.size());
  // The split is at the last space, so the name may hold spaces of its own: "a b 7" gives the name
  // "a b" and the value 7.
  const size_t space = line.rfind(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view name = line.substr(0, space);
  const std::string_view digits = line.substr(space + 1);
  if (!IsTallyName(name)) return std::nullopt;
  // Step 2. The value: digits only (no sign, no blank), within the range.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A value too large for uint64_t fails as an error here rather than wrapping.
  if (error != std::errc() || end != digits.data() + digits.size() ||
      value > static_cast<uint64_t>(kMaxTallyValue))
    return std::nullopt;
  return Tally{std::string(name), static_cast<int64_t>(value)};
}

std::string TallyLine(std::string_view name, int64_t value) {
  assert(IsTallyName(name) && value >= 0 && value <= kMaxTallyValue);
  return std::string(kTallyPrefix) + std::string(name) + " " + std::to_string(value);
}

// A name already kept is overwritten even when the map is full; only a new name past kMaxTallies
// is refused, and then the map stays unchanged.
bool KeepTally(Tallies& tallies, const Tally& tally) {
  const auto found = tallies.find(tally.name);
  if (found != tallies.end()) {
    found->second = tally.value;
    return true;
  }
  if (tallies.size() >= kMaxTallies) return false;
  tallies.emplace(tally.name, tally.value);
  return true;
}

}  // namespace protocol
