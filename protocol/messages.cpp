#include "protocol/messages.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace protocol {
namespace {

std::string Format(const char* format, auto... values) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, format, values...);
  assert(n > 0 && static_cast<size_t>(n) < sizeof buffer);
  return std::string(buffer, static_cast<size_t>(n));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

enum class Scan { kValid, kPrefix, kInvalid };

// Whether `word` (lower case, no sign) is, or may still become, one of the
// words strtof reads: inf, infinity, nan, nan(chars).
Scan ScanWord(std::string_view word) {
  for (std::string_view full : {"inf", "infinity", "nan"})
    if (word == full) return Scan::kValid;
  if (std::string_view("infinity").starts_with(word) || std::string_view("nan").starts_with(word))
    return Scan::kPrefix;
  if (!word.starts_with("nan(")) return Scan::kInvalid;
  for (size_t i = 4; i < word.size(); ++i) {
    const char c = word[i];
    if (c == ')') return i + 1 == word.size() ? Scan::kValid : Scan::kInvalid;
    if (!IsDigit(c) && !(c >= 'a' && c <= 'z') && c != '_') return Scan::kInvalid;
  }
  return Scan::kPrefix;
}

// Whether `token` is a whole decimal number as strtof reads it, or a prefix
// of one.
Scan ScanNumber(std::string_view token) {
  size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  if (i < token.size() && (Lower(token[i]) == 'i' || Lower(token[i]) == 'n')) {
    std::string word;
    for (size_t k = i; k < token.size(); ++k) word += Lower(token[k]);
    return ScanWord(word);
  }
  int mantissa_digits = 0;
  bool point = false;
  for (; i < token.size(); ++i) {
    if (IsDigit(token[i])) {
      ++mantissa_digits;
    } else if (token[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (i == token.size()) return mantissa_digits > 0 ? Scan::kValid : Scan::kPrefix;
  if (mantissa_digits == 0 || Lower(token[i]) != 'e') return Scan::kInvalid;
  ++i;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  int exponent_digits = 0;
  for (; i < token.size(); ++i) {
    if (!IsDigit(token[i])) return Scan::kInvalid;
    ++exponent_digits;
  }
  return exponent_digits > 0 ? Scan::kValid : Scan::kPrefix;
}

float ReadFloat(std::string_view token) {
  const std::string text(token);
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  assert(end == text.c_str() + text.size());  // ScanNumber accepted the whole token
  return value;
}

// How far the optional spaces, tabs and one line end after a reply's last
// field reach, from `i`; npos when some other byte follows them.
size_t AfterTrailing(std::string_view text, size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && text[i] == '\r') ++i;
  if (i < text.size() && text[i] == '\n') ++i;
  return i == text.size() ? i : std::string_view::npos;
}

// Complete once the whole word is there; `length` takes what follows it.
Judgement JudgeWord(std::string_view text, std::string_view word) {
  const size_t n = std::min(text.size(), word.size());
  if (text.substr(0, n) != word.substr(0, n)) return {Verdict::kIllegal};
  if (text.size() < word.size()) return {Verdict::kIncomplete};
  const size_t end = AfterTrailing(text, word.size());
  if (end == std::string_view::npos) return {Verdict::kIllegal};
  return {Verdict::kComplete, end};
}

// The grammar alone, without the length limit.
Judgement JudgeBestShotUnbounded(std::string_view text) {
  // Step 1. The word.
  constexpr std::string_view kWord = kBestShot;
  const size_t n = std::min(text.size(), kWord.size());
  if (text.substr(0, n) != kWord.substr(0, n)) return {Verdict::kIllegal};
  size_t i = n;

  // Step 2. Three fields, each after at least one space or tab.
  std::string_view fields[3];
  for (int f = 0; f < 3; ++f) {
    if (i == text.size()) return {Verdict::kIncomplete};
    if (!IsBlank(text[i])) return {Verdict::kIllegal};
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) return {Verdict::kIncomplete};
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i]) && text[i] != '\r' && text[i] != '\n') ++i;
    fields[f] = text.substr(start, i - start);
    const bool at_end = i == text.size();
    if (f < 2) {
      const Scan scan = ScanNumber(fields[f]);
      if (scan == Scan::kInvalid || (!at_end && scan != Scan::kValid)) return {Verdict::kIllegal};
      if (at_end) return {Verdict::kIncomplete};
    } else if (fields[f] != "0" && fields[f] != "1") {
      return {Verdict::kIllegal};  // the curl is one digit: nothing can mend it
    }
  }

  // Step 3. Nothing after the curl but blanks and one line end.
  const size_t end = AfterTrailing(text, i);
  if (end == std::string_view::npos) return {Verdict::kIllegal};

  // Step 4. The velocity; a number that reads as infinite or NaN is legal
  // text but no velocity.
  Judgement judgement{Verdict::kComplete, end};
  judgement.velocity.vx = ReadFloat(fields[0]);
  judgement.velocity.vy = ReadFloat(fields[1]);
  judgement.velocity.curl = fields[2] == "1" ? 1 : 0;
  if (!std::isfinite(judgement.velocity.vx) || !std::isfinite(judgement.velocity.vy))
    judgement.verdict = Verdict::kNonFinite;
  return judgement;
}

// Which of `words` the token is, or may still become: its index when it is
// one of them whole, kPrefix, or kInvalid.
constexpr int kPrefixOfWord = -1;
constexpr int kNoWord = -2;
int ScanChoice(std::string_view token, std::initializer_list<std::string_view> words) {
  int index = 0;
  bool prefix = false;
  for (std::string_view word : words) {
    if (token == word) return index;
    prefix = prefix || word.starts_with(token);
    ++index;
  }
  return prefix ? kPrefixOfWord : kNoWord;
}

// The grammar of "PLACEMENT" alone, without the length limit.
Judgement JudgePlacementUnbounded(std::string_view text) {
  // Step 1. The word.
  constexpr std::string_view kWord = kPlacement;
  const size_t n = std::min(text.size(), kWord.size());
  if (text.substr(0, n) != kWord.substr(0, n)) return {Verdict::kIllegal};
  size_t i = n;

  // Step 2. The placement, then a power play's side, each after at least one
  // space or tab. A word is complete once whole: nothing longer is legal.
  Judgement judgement{Verdict::kComplete};
  const int fields = 2;
  for (int f = 0; f < fields; ++f) {
    if (i == text.size()) return {Verdict::kIncomplete};
    if (!IsBlank(text[i])) return {Verdict::kIllegal};
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) return {Verdict::kIncomplete};
    const size_t start = i;
    while (i < text.size() && !IsBlank(text[i]) && text[i] != '\r' && text[i] != '\n') ++i;
    const std::string_view token = text.substr(start, i - start);
    const int word = f == 0 ? ScanChoice(token, {kHouse, kGuard, kPowerPlay})
                            : ScanChoice(token, {kTowardZero, kTowardWidth});
    if (word == kNoWord || (word == kPrefixOfWord && i < text.size())) return {Verdict::kIllegal};
    if (word == kPrefixOfWord) return {Verdict::kIncomplete};
    if (f == 0) {
      judgement.placement.choice = static_cast<rules::mixed_doubles::Choice>(word);
      if (judgement.placement.choice != rules::mixed_doubles::Choice::kPowerPlay) break;
    } else {
      judgement.placement.side = word == 0 ? -1 : 1;
    }
  }

  // Step 3. Nothing after the last field but blanks and one line end.
  judgement.length = AfterTrailing(text, i);
  if (judgement.length == std::string_view::npos) return {Verdict::kIllegal};
  return judgement;
}

// A reply past the length limit is illegal, whatever else it could become.
Judgement WithinLimit(Judgement judgement, std::string_view text) {
  const bool unfinished_at_limit =
      judgement.verdict == Verdict::kIncomplete && text.size() >= kMaxReplyBytes;
  if (unfinished_at_limit || judgement.length > kMaxReplyBytes) return {Verdict::kIllegal};
  return judgement;
}

}  // namespace

std::string Position(const GameState& state) {
  std::string message(kPosition);
  for (const StonePosition& s : state.stones)
    message += Format(" %.9g %.9g", static_cast<double>(s.x), static_cast<double>(s.y));
  return message;
}

std::string SetState(int shot, int end, int last_end, bool throws_last) {
  return std::string(kSetState) + Format(" %d %d %d %d", shot, end, last_end, throws_last ? 1 : 0);
}

std::string Go(int64_t first_ms, int64_t second_ms) {
  const auto as_int32 = [](int64_t ms) {
    return static_cast<long long>(std::clamp<int64_t>(ms, 0, INT32_MAX));
  };
  return std::string(kGo) + Format(" %lld %lld", as_int32(first_ms), as_int32(second_ms));
}

std::string Score(int points) { return std::string(kScore) + Format(" %d", points); }

std::string TotalScore(int mine, int theirs) {
  return std::string(kTotalScore) + Format(" %d %d", mine, theirs);
}

std::string Rules(rules::RuleSet rules) {
  return std::string(kRules) + " " + rules::RuleSetName(rules);
}

std::string Place(int end, int mine, int theirs) {
  return std::string(kPlace) + Format(" %d %d %d", end, mine, theirs);
}

std::string_view PlacementWord(rules::mixed_doubles::Choice choice) {
  switch (choice) {
    case rules::mixed_doubles::Choice::kHouse:
      return kHouse;
    case rules::mixed_doubles::Choice::kGuard:
      return kGuard;
    case rules::mixed_doubles::Choice::kPowerPlay:
      return kPowerPlay;
  }
  return kHouse;
}

std::string_view SideWord(int side) {
  assert(side == -1 || side == 1);
  return side < 0 ? kTowardZero : kTowardWidth;
}

std::string PlacementReply(const rules::mixed_doubles::Placement& placement) {
  std::string reply = std::string(kPlacement) + " " + std::string(PlacementWord(placement.choice));
  if (placement.choice == rules::mixed_doubles::Choice::kPowerPlay)
    reply += " " + std::string(SideWord(placement.side));
  return reply;
}

std::string BestShot(const ShotVelocity& shot) {
  return std::string(kBestShot) + Format(" %.9g %.9g %u", static_cast<double>(shot.vx),
                                         static_cast<double>(shot.vy),
                                         static_cast<unsigned>(shot.curl));
}

Judgement JudgeReadyOk(std::string_view text) {
  return WithinLimit(JudgeWord(text, kReadyOk), text);
}

Judgement JudgeBestShot(std::string_view text) {
  return WithinLimit(JudgeBestShotUnbounded(text), text);
}

Judgement JudgeRulesOk(std::string_view text) {
  return WithinLimit(JudgeWord(text, kRulesOk), text);
}

Judgement JudgePlacement(std::string_view text) {
  return WithinLimit(JudgePlacementUnbounded(text), text);
}

Remainder TrailingRemainder(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i < text.size() && text[i] == '\r') ++i;
  if (i < text.size() && text[i] == '\n') return {i + 1, true};
  return {i, i < text.size()};
}

std::string ShowBytes(std::string_view bytes) {
  std::string shown;
  size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // Step 1. The length of the UTF-8 sequence that this byte would start.
    size_t length = 0;
    if (byte >= 0x20 && byte < 0x7f)
      length = 1;
    else if (byte >= 0xc2 && byte <= 0xdf)
      length = 2;
    else if (byte >= 0xe0 && byte <= 0xef)
      length = 3;
    else if (byte >= 0xf0 && byte <= 0xf4)
      length = 4;
    // Step 2. Its continuation bytes, with the ranges that rule out overlong
    // forms, surrogates and code points beyond U+10FFFF.
    bool valid = length > 0 && i + length <= bytes.size();
    // C1 controls (U+0080 to U+009F) are valid UTF-8, and terminals obey them.
    if (valid && byte == 0xc2 && static_cast<unsigned char>(bytes[i + 1]) < 0xa0) valid = false;
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      unsigned char low = 0x80, high = 0xbf;
      if (k == 1 && byte == 0xe0) low = 0xa0;
      if (k == 1 && byte == 0xed) high = 0x9f;
      if (k == 1 && byte == 0xf0) low = 0x90;
      if (k == 1 && byte == 0xf4) high = 0x8f;
      valid = next >= low && next <= high;
    }
    if (valid) {
      shown.append(bytes.substr(i, length));
      i += length;
    } else {
      shown += Format("\\x%02X", static_cast<unsigned>(byte));
      ++i;
    }
  }
  return shown;
}

std::string ShowPrefix(std::string_view bytes, size_t limit) {
  if (bytes.size() <= limit) return ShowBytes(bytes);
  return ShowBytes(bytes.substr(0, limit)) + "...";
}

}  // namespace protocol
