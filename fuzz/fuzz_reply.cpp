// A player's reply as any bytes, against the referee's reply grammar: the
// judges must keep their promises on every input, not merely not crash.
// Both judges: the length taken stays within the text and the limit, a text
// at the limit is never left incomplete, and the grammar is prefix-closed (a
// prefix of a text that is not illegal is never illegal: an illegal reply
// stays illegal however it goes on). A complete "BESTSHOT" has a finite
// velocity that reads back the same once written again. The blanks after a
// reply are blanks, and bytes shown to a person are printable UTF-8, kept
// as they are when they were so already.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "fuzz/utf8_check.h"
#include "protocol/messages.h"

namespace {

using protocol::Judgement;
using protocol::kMaxReplyBytes;
using protocol::Verdict;

bool Legal(Verdict verdict) {
  return verdict == Verdict::kComplete || verdict == Verdict::kNonFinite;
}

void CheckJudge(Judgement (*judge)(std::string_view), std::string_view text) {
  // Step 1. The length and the limit.
  const Judgement whole = judge(text);
  FUZZ_CHECK(whole.length <= text.size());
  FUZZ_CHECK(whole.length <= kMaxReplyBytes);
  if (text.size() >= kMaxReplyBytes) FUZZ_CHECK(whole.verdict != Verdict::kIncomplete);
  if (Legal(whole.verdict)) FUZZ_CHECK(whole.length > 0);

  // Step 2. Prefix-closed: an illegal prefix makes the whole text illegal.
  // Every prefix past the limit is illegal, and so is then the whole text.
  if (whole.verdict != Verdict::kIllegal) {
    const size_t longest = text.size() < kMaxReplyBytes ? text.size() : kMaxReplyBytes;
    for (size_t length = 0; length < longest; ++length)
      FUZZ_CHECK(judge(text.substr(0, length)).verdict != Verdict::kIllegal);
  }
}

bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

void CheckBestShotVelocity(std::string_view text) {
  const Judgement judged = protocol::JudgeBestShot(text);
  if (!Legal(judged.verdict)) return;
  const ShotVelocity& v = judged.velocity;
  // Step 1. Finite exactly when complete, and the curl a 0 or a 1.
  const bool finite = std::isfinite(v.vx) && std::isfinite(v.vy);
  FUZZ_CHECK(finite == (judged.verdict == Verdict::kComplete));
  FUZZ_CHECK(v.curl == 0 || v.curl == 1);
  if (!finite) return;
  // Step 2. Written as a player writes it, it reads back bit for bit.
  const std::string again = protocol::BestShot(v);
  const Judgement reread = protocol::JudgeBestShot(again);
  FUZZ_CHECK(reread.verdict == Verdict::kComplete);
  FUZZ_CHECK(reread.length == again.size());
  FUZZ_CHECK(SameBits(reread.velocity.vx, v.vx) && SameBits(reread.velocity.vy, v.vy));
  FUZZ_CHECK(reread.velocity.curl == v.curl);
}

void CheckTrailingRemainder(std::string_view text) {
  const protocol::Remainder rest = protocol::TrailingRemainder(text);
  FUZZ_CHECK(rest.length <= text.size());
  // Step 1. What it takes: blanks, then at most "\r", then at most "\n".
  size_t i = 0;
  while (i < rest.length && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < rest.length && text[i] == '\r') ++i;
  if (i < rest.length && text[i] == '\n') ++i;
  FUZZ_CHECK(i == rest.length);
  // Step 2. Finished once a line end or any other byte was seen.
  const bool line_end = rest.length > 0 && text[rest.length - 1] == '\n';
  FUZZ_CHECK(rest.finished == (line_end || rest.length < text.size()));
}

void CheckShown(std::string_view bytes) {
  // Step 1. Every byte shown as printable text, of bounded length ("\xNN"
  // at most), and text that was printable already left as it was.
  const std::string shown = protocol::ShowBytes(bytes);
  FUZZ_CHECK(fuzz::IsPrintableUtf8(shown));
  FUZZ_CHECK(shown.size() <= 4 * bytes.size());
  if (fuzz::IsPrintableUtf8(bytes)) FUZZ_CHECK(shown == bytes);

  // Step 2. A prefix, marked when it was cut.
  for (const size_t limit : {size_t{0}, size_t{7}, kMaxReplyBytes}) {
    const std::string prefix = protocol::ShowPrefix(bytes, limit);
    FUZZ_CHECK(fuzz::IsPrintableUtf8(prefix));
    if (bytes.size() <= limit) {
      FUZZ_CHECK(prefix == shown);
    } else {
      FUZZ_CHECK(prefix.size() <= 4 * limit + 3);
      FUZZ_CHECK(prefix.ends_with("..."));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckJudge(protocol::JudgeReadyOk, text);
  CheckJudge(protocol::JudgeBestShot, text);
  CheckBestShotVelocity(text);
  CheckTrailingRemainder(text);
  CheckShown(text);
  return 0;
}
