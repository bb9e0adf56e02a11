// The markup vocabulary of an index: line kinds, comment directives and the comparer's markers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "comparer/files/ascii.h"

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

// Index lines are read whole, whatever their length; the rules that tell what a line is look at
// no more of it than this. A name has at most 50 characters.
constexpr size_t kRuleLength = 129;
constexpr size_t kNameCapacity = 51;
constexpr size_t kMaxNameLength = kNameCapacity - 1;

// A name of a file or a directory: its length says where it ends, so a NUL is a character of it
// like any other, and the bytes after it mean nothing. It lies in text, at most kMaxNameLength
// characters; a listing's name is taken whole instead, and lies in the line it stands in, valid
// as long as that line is.
struct Name {
  char text[kNameCapacity] = {};
  size_t length = 0;
  const char* data = text;  // text, or a listing's line

  Name() = default;
  Name(const Name& other) { *this = other; }
  Name& operator=(const Name& other) {
    if (this == &other) return *this;  // memcpy onto itself is undefined
    std::memcpy(text, other.text, sizeof text);
    length = other.length;
    data = other.data == other.text ? text : other.data;
    return *this;
  }

  std::string_view view() const { return {data, length}; }
  operator std::string_view() const { return view(); }
  bool empty() const { return length == 0; }
  // Empty, and held in text again.
  void clear() {
    length = 0;
    data = text;
  }
  // The first kMaxNameLength characters of from.
  void assign(std::string_view from) {
    data = text;
    length = from.size() < kMaxNameLength ? from.size() : kMaxNameLength;
    if (length != 0) std::memmove(text, from.data(), length);
  }
  // The whole of a listing's name, where it stands.
  void refer(std::string_view from) {
    data = from.data();
    length = from.size();
  }
};

constexpr char kNewFileMarker[] = "**NEW** ";                  // 8 characters
constexpr char kNewDirectoryMarker[] = "** NEW DIRECTORY **";  // 19 characters

// Compares length characters ignoring the case of a to z.
bool equalsIgnoringCase(const char* a, const char* b, size_t length);

// 7, 8 or 9 for a comment directive; 0 for any other line. The line is not changed.
LineKind matchCommentDirective(std::string_view line);

// The part of a line that the rules look at.
inline std::string_view ruledPart(std::string_view line) {
  return line.substr(0, kRuleLength);
}

}  // namespace korven
