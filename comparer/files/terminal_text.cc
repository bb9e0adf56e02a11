/*
 * Measures the UTF-8 character at a place in a text; a byte that starts no valid one counts as 1,
 * so stepping by the result always moves on.
 */
#include "comparer/files/terminal_text.h"

namespace korven {

// Shortest forms only, no surrogates, nothing past U+10FFFF.
size_t characterLength(const char* at, const char* end) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(at[i]); };
  auto follows = [&](size_t i, unsigned char low, unsigned char high) {
    return at + i < end && byte(i) >= low && byte(i) <= high;
  };
  // Read without a look at end, so at must lie before it.
  unsigned char first = byte(0);
  if (first < 0xc2 || first > 0xf4) return 1;
  if (first < 0xe0) return follows(1, 0x80, 0xbf) ? 2 : 1;
  // After 0xe0 a second byte below 0xa0 would spell a character that fits in two bytes.
  unsigned char low = first == 0xe0 ? 0xa0 : first == 0xf0 ? 0x90 : 0x80;
  unsigned char high = first == 0xed ? 0x9f : first == 0xf4 ? 0x8f : 0xbf;
  if (!follows(1, low, high) || !follows(2, 0x80, 0xbf)) return 1;
  if (first < 0xf0) return 3;
  return follows(3, 0x80, 0xbf) ? 4 : 1;
}

}  // namespace korven
