// Whether text is safe to show on a terminal, decided independently of the
// code that makes it so: valid UTF-8 (no overlong form, no surrogate,
// nothing past U+10FFFF, no sequence cut short) without a control
// character (C0, DEL or C1).
#pragma once

#include <string_view>

namespace fuzz {

bool IsPrintableUtf8(std::string_view text);

}  // namespace fuzz
