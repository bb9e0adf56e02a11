#include "comparer/reading/format_file.h"

#include <cstring>
#include <string_view>

#include "comparer/files/input_file.h"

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
bool readFirstLine(Disk& disk, const char* fileName, char (&line)[kFormatLineCapacity],
                   size_t& length, FileInfo* file) {
  // One line of at most 80 characters: the plain scan does.
  InputFile input(disk, scanOfWidth(ScanWidth::Plain));
  if (!input.open(fileName)) return false;
  // A file that cannot be looked at could not be protected as an input.
  if (file != nullptr && !input.info(*file)) return false;
  bool read = input.readLine(line, kFormatLineCapacity, &length);
  // A read that broke off is no line.
  return read && !input.readError();
}

// The key exactly, in column 1, then a prefix, "%n" and a suffix; both may not be empty. A NUL
// is a character of the pattern like any other.
int parsePattern(std::string_view line, HeaderPattern& pattern) {
  if (line.substr(0, kFormatKeyLength) != kFormatKey) return kCannotParse;
  std::string_view text = line.substr(kFormatKeyLength);
  size_t placeholder = text.find('%');
  if (placeholder == std::string_view::npos || text.substr(placeholder + 1, 1) != "n") {
    return kCannotParse;
  }
  size_t prefixLength = placeholder;
  std::string_view suffix = text.substr(placeholder + 2);
  size_t suffixLength = suffix.size();
  if (prefixLength == 0 && suffixLength == 0) return kCannotParse;

  std::memcpy(pattern.prefixText, text.data(), prefixLength);
  pattern.prefixText[prefixLength] = '\0';
  pattern.prefixLength = static_cast<int16_t>(prefixLength);
  std::memcpy(pattern.suffixText, suffix.data(), suffixLength);
  pattern.suffixText[suffixLength] = '\0';
  pattern.suffixLength = static_cast<int16_t>(suffixLength);
  return 0;
}

}  // namespace

// The pattern is set only when the whole line parses.
int loadHeaderPattern(Disk& disk, const char* fileName, HeaderPattern& pattern, FileInfo* file) {
  char line[kFormatLineCapacity];
  size_t length = 0;
  if (!readFirstLine(disk, fileName, line, length, file)) return kCannotRead;
  HeaderPattern parsed;
  if (int result = parsePattern({line, length}, parsed)) return result;
  pattern = parsed;
  return 0;
}

}  // namespace korven
