// Text as a terminal shows it: one column per character, where a character is a valid UTF-8
// sequence or any other single byte, and the characters that would be commands to the terminal.
#pragma once

#include <cstddef>

namespace korsweep {

// The bytes of the character at `at` (before `end`): a whole UTF-8 sequence, or one byte of any
// other kind.
std::size_t characterLength(const char* at, const char* end);

// Whether the character of `length` bytes at `at` is a control: bytes 0 to 31 and 127, the C1
// controls U+0080 to U+009F, and a byte 128 to 159 that belongs to no valid sequence.
inline bool isControlCharacter(const char* at, std::size_t length) {
  auto first = static_cast<unsigned char>(at[0]);
  if (length == 1) return first < 0x20 || (first >= 0x7f && first <= 0x9f);
  return length == 2 && first == 0xc2 && static_cast<unsigned char>(at[1]) <= 0x9f;
}

}  // namespace korsweep
