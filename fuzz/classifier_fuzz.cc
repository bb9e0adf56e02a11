// Every classifier on any line: names are at most 50 characters and hold no lower-case ASCII
// letter, and the line changes only by losing one leading "**NEW** ".
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "comparer/reading/line_classifier.h"
#include "comparer/reading/markup.h"

using namespace korven;

namespace {

// The first bytes choose the active format and, for the user's format, the pattern.
size_t setUp(LineClassifier& classifier, const uint8_t* data, size_t size) {
  if (size < 3) return size;
  classifier.active = static_cast<HeaderFormat>(data[0] % 5);
  size_t prefix = data[1] % 12;
  size_t suffix = data[2] % 6;
  size_t used = 3;
  if (classifier.active == HeaderFormat::UserPattern) {
    if (prefix + suffix == 0) prefix = 1;
    if (used + prefix + suffix > size) return size;
    std::memcpy(classifier.pattern.prefixText, data + used, prefix);
    classifier.pattern.prefixLength = static_cast<int16_t>(prefix);
    std::memcpy(classifier.pattern.suffixText, data + used + prefix, suffix);
    classifier.pattern.suffixLength = static_cast<int16_t>(suffix);
    used += prefix + suffix;
  }
  return used;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LineClassifier classifier;
  size_t used = setUp(classifier, data, size);
  LineBuffer line = {};
  size_t length = std::min(size - used, kLineCapacity - 1);
  std::memcpy(line, data + used, length);
  LineBuffer before;
  std::memcpy(before, line, sizeof line);
  HeaderFormat format = classifier.active;
  NameBuffer name;
  std::memset(name, 'x', sizeof name);
  LineKind kind = classifier(line, name);

  if (std::strlen(name) > kMaxNameLength) abort();
  for (const char* c = name; *c; ++c) {
    if (*c >= 'a' && *c <= 'z') abort();
  }
  if (kind != FileLine && kind != DirectoryHeader && name[0] != '\0') abort();
  bool marked = equalsIgnoringCase(before, kNewFileMarker, 8);
  if (std::strcmp(line, before) != 0 && !(marked && std::strcmp(line, before + 8) == 0)) abort();
  // Only the detecting classifier hands over, and only to a built-in format, on a header.
  if (classifier.active != format &&
      (format != HeaderFormat::AutoDetect || kind != DirectoryHeader ||
       classifier.active == HeaderFormat::UserPattern)) {
    abort();
  }
  return 0;
}
