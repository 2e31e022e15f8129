// SipHash-2-4: a keyed hash with a 64-bit output and a 128-bit key, by its
// authors' reference definition. Whoever does not know the key can neither
// predict an output nor learn the key from any number of outputs.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace seeds {

using SipKey = std::array<uint8_t, 16>;

// The hash of `message` under `key` (its first 8 bytes are k0, the last 8
// k1, each little-endian).
uint64_t SipHash24(const SipKey& key, std::span<const uint8_t> message);

}  // namespace seeds
