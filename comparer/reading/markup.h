// The markup vocabulary of an index: line kinds, comment directives and the comparer's markers.
#pragma once

#include <cstddef>

namespace korven {

enum LineKind : int {
  Blank = 0,
  CommentStart = 7,
  NoCopyCommentStart = 8,
  CommentEnd = 9,
  FileLine = 10,
  DirectoryHeader = 11,
  NewDirectoryMarker = 12,
};

// An index line of at most 129 characters and its terminator; a name of at most 50.
constexpr size_t kLineCapacity = 130;
constexpr size_t kNameCapacity = 51;
constexpr size_t kMaxNameLength = kNameCapacity - 1;
using LineBuffer = char[kLineCapacity];
using NameBuffer = char[kNameCapacity];

constexpr char kNewFileMarker[] = "**NEW** ";                  // 8 characters
constexpr char kNewDirectoryMarker[] = "** NEW DIRECTORY **";  // 19 characters

// Space, tab, line feed, vertical tab, form feed and carriage return.
inline bool isTokenDelimiter(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
// Only a to z fold; bytes above 127 stay as they are.
inline char toUpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
// Compares length characters ignoring the case of a to z.
bool equalsIgnoringCase(const char* a, const char* b, size_t length);

// 7, 8 or 9 for a comment directive; 0 for any other line. The line is not changed.
LineKind matchCommentDirective(const char* line);

}  // namespace korven
