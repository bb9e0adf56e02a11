// The format file on any bytes: a pattern is set only from a well-formed first line, and then
// prefix, "%n" and suffix put together are that line's pattern text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "comparer/files/memory_disk.h"
#include "comparer/reading/format_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korven::MemoryDisk disk;
  disk.files["fmt"].assign(reinterpret_cast<const char*>(data), size);
  korven::HeaderPattern pattern;
  int result = korven::loadHeaderPattern(disk, "fmt", pattern);
  if (result != 0 && result != -1 && result != -2) abort();
  if (result != 0) return 0;
  if (pattern.prefixLength + pattern.suffixLength == 0) abort();
  if (pattern.prefixLength + pattern.suffixLength > 68) abort();
  std::string first;
  for (size_t i = 0; i < size && data[i] != '\n' && data[i] != 26; ++i) {
    if (data[i] != '\r') first += static_cast<char>(data[i]);
  }
  first = first.substr(0, 80);
  std::string rebuilt = "dirformat=" + std::string(pattern.prefixText, pattern.prefixLength) +
                        "%n" + std::string(pattern.suffixText, pattern.suffixLength);
  if (rebuilt != first) abort();  // a NUL is a character of the pattern like any other
  return 0;
}
