#include "seeds/siphash.h"

#include <bit>

namespace seeds {
namespace {

uint64_t LittleEndian(const uint8_t* bytes, size_t count) {
  uint64_t word = 0;
  for (size_t i = 0; i < count; ++i) word |= uint64_t{bytes[i]} << (8 * i);
  return word;
}

struct State {
  uint64_t v0, v1, v2, v3;

  void Round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  // Two rounds per message word ("2" of SipHash-2-4).
  void Compress(uint64_t word) {
    v3 ^= word;
    Round();
    Round();
    v0 ^= word;
  }
};

}  // namespace

uint64_t SipHash24(const SipKey& key, std::span<const uint8_t> message) {
  // Step 1. The state from the key and the constants of the definition.
  const uint64_t k0 = LittleEndian(key.data(), 8);
  const uint64_t k1 = LittleEndian(key.data() + 8, 8);
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  // Step 2. Every whole 8-byte word of the message.
  const size_t whole = message.size() / 8 * 8;
  for (size_t at = 0; at < whole; at += 8) s.Compress(LittleEndian(message.data() + at, 8));
  // Step 3. The last bytes, with the message's length (mod 256) in the top byte.
  const uint64_t last = LittleEndian(message.data() + whole, message.size() - whole) |
                        (static_cast<uint64_t>(message.size()) << 56);
  s.Compress(last);
  // Step 4. Four finishing rounds ("4").
  s.v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) s.Round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace seeds
