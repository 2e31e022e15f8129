// A game's secret: 128 bits drawn from the operating system, the key of its
// shots' seeds. Nobody can predict a shot's execution error without it, so
// it stays unknown to the players until the game is over.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace seeds {

struct Secret {
  std::array<uint8_t, 16> bytes{};
  bool operator==(const Secret&) const = default;
};

// Fills `out` from the operating system's generator (getrandom); throws
// std::runtime_error when it cannot.
void FillFromSystem(std::span<uint8_t> out);

// A fresh secret; a fresh 64-bit seed. Both from FillFromSystem.
Secret DrawSecret();
uint64_t DrawSeed();

// The secret as written and read: 32 hex digits, its bytes in order
// (lowercase when written; either case read). Nothing for any other text.
std::string Hex(const Secret& secret);
std::optional<Secret> SecretFromHex(std::string_view text);

}  // namespace seeds
