// The names files are matched by: two names are the same file when they are equal with a to z
// taken without regard to case and '-' equal to '_'.
#pragma once

#include <cstddef>
#include <string_view>

#include "comparer/files/wide_scan.h"
#include "comparer/reading/markup.h"

namespace korven {

// Same file.
bool namesEqual(std::string_view a, std::string_view b);

// The key under which the matcher files a name, of at most 50 characters of it: a to z as A to
// Z, '_' as '-', so that two names are namesEqual exactly when their keys are equal. key has
// room for kNameKeyCapacity bytes and gets eight NULs after the key. The key's length. Inline,
// as the matcher folds a key for every line.
constexpr size_t kNameKeyCapacity = 64;
inline size_t nameKey(std::string_view name, char* key) {
  size_t length = name.size() < kMaxNameLength ? name.size() : kMaxNameLength;
  foldKey(name.data(), length, key);
  return length;
}

}  // namespace korven
