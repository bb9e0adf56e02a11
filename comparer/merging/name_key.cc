/*
 * Compares two names byte by byte after folding each byte, once their sizes agree, which also
 * keeps b[i] in range.
 */
#include "comparer/merging/name_key.h"

namespace korven {

bool namesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldByte(a[i]) != foldByte(b[i])) return false;
  }
  return true;
}

}  // namespace korven
