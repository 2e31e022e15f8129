/*
 * Draws secrets and seeds from getrandom and converts a secret to and from hex text. DrawSecret
 * and DrawSeed both go through FillFromSystem. SecretFromHex reads back what Hex writes and also
 * accepts uppercase digits.
 */
#include "seeds/secret.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace seeds {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void FillFromSystem(std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    // getrandom may return fewer bytes than asked or be interrupted, so the loop keeps going until
    // every byte is filled.
    const ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so EIO is reported in its place.
    if (got <= 0)
      throw std::runtime_error(std::string("cannot draw a secret from the system: ") +
                               std::strerror(got < 0 ? errno : EIO));
    done += static_cast<size_t>(got);
  }
}

Secret DrawSecret() {
  Secret secret;
  FillFromSystem(secret.bytes);
  return secret;
}

uint64_t DrawSeed() {
  std::array<uint8_t, 8> bytes{};
  FillFromSystem(bytes);
  uint64_t seed = 0;
  // Each byte is shifted in after the one before it, so the first byte drawn is the most
  // significant.
  for (const uint8_t byte : bytes) seed = seed << 8 | byte;
  return seed;
}

std::string Hex(const Secret& secret) {
  std::string text;
  text.reserve(2 * secret.bytes.size());
  for (const uint8_t byte : secret.bytes) {
    // The high nibble comes first, so a byte of 171 is written as "ab".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

std::optional<Secret> SecretFromHex(std::string_view text) {
  Secret secret;
  // Any length but 32 fails before a single digit is read.
  if (text.size() != 2 * secret.bytes.size()) return std::nullopt;
  for (size_t i = 0; i < secret.bytes.size(); ++i) {
    const int high = DigitValue(text[2 * i]), low = DigitValue(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    secret.bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return secret;
}

}  // namespace seeds
