#include "fuzz/utf8_check.h"

#include <cstddef>
#include <cstdint>

namespace fuzz {

bool IsPrintableUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    // Step 1. The sequence's length, from its first byte, and that byte's bits.
    const auto first = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t code_point = 0;
    if (first < 0x80) {
      length = 1;
      code_point = first;
    } else if ((first & 0xE0) == 0xC0) {
      length = 2;
      code_point = first & 0x1Fu;
    } else if ((first & 0xF0) == 0xE0) {
      length = 3;
      code_point = first & 0x0Fu;
    } else if ((first & 0xF8) == 0xF0) {
      length = 4;
      code_point = first & 0x07u;
    } else {
      return false;  // a continuation byte, or no UTF-8 byte at all
    }
    if (length > text.size() - i) return false;

    // Step 2. The continuation bytes, six bits each.
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (next & 0x3Fu);
    }

    // Step 3. The shortest form of a Unicode scalar value.
    constexpr uint32_t kLeastOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < kLeastOfLength[length]) return false;
    if (code_point >= 0xD800 && code_point <= 0xDFFF) return false;
    if (code_point > 0x10FFFF) return false;

    // Step 4. No control character.
    if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) return false;
    i += length;
  }
  return true;
}

}  // namespace fuzz
