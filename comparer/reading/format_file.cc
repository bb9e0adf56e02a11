#include "comparer/reading/format_file.h"

#include <cstring>

#include "comparer/reading/input_file.h"

namespace korven {

namespace {

constexpr size_t kFormatLineCapacity = 81;
constexpr char kFormatKey[] = "dirformat=";
constexpr size_t kFormatKeyLength = 10;

// Prefix and suffix together hold at most 68 characters of the 80 that are read.
static_assert(kFormatLineCapacity - 1 - kFormatKeyLength - 2 < sizeof(HeaderPattern::prefixText));

constexpr int kCannotRead = -1;
constexpr int kCannotParse = -2;

// Only the first line counts; false when the file cannot be opened or holds nothing.
bool readFirstLine(Disk& disk, const char* fileName, char (&line)[kFormatLineCapacity]) {
  InputFile input(disk);
  if (!input.open(fileName)) return false;
  bool read = input.readLine(line, kFormatLineCapacity);
  // A read that broke off is no line.
  return read && !input.readError();
}

// The key exactly, in column 1, then a prefix, "%n" and a suffix; both may not be empty.
int parsePattern(const char* line, HeaderPattern& pattern) {
  if (std::strncmp(line, kFormatKey, kFormatKeyLength) != 0) return kCannotParse;
  const char* text = line + kFormatKeyLength;
  const char* placeholder = std::strchr(text, '%');
  if (placeholder == nullptr || placeholder[1] != 'n') return kCannotParse;
  size_t prefixLength = static_cast<size_t>(placeholder - text);
  const char* suffix = placeholder + 2;
  size_t suffixLength = std::strlen(suffix);
  if (prefixLength == 0 && suffixLength == 0) return kCannotParse;

  std::memcpy(pattern.prefixText, text, prefixLength);
  pattern.prefixText[prefixLength] = '\0';
  pattern.prefixLength = static_cast<int16_t>(prefixLength);
  std::memcpy(pattern.suffixText, suffix, suffixLength + 1);
  pattern.suffixLength = static_cast<int16_t>(suffixLength);
  return 0;
}

}  // namespace

// The pattern is set only when the whole line parses.
int loadHeaderPattern(Disk& disk, const char* fileName, HeaderPattern& pattern) {
  char line[kFormatLineCapacity];
  if (!readFirstLine(disk, fileName, line)) return kCannotRead;
  HeaderPattern parsed;
  if (int result = parsePattern(line, parsed)) return result;
  pattern = parsed;
  return 0;
}

}  // namespace korven
