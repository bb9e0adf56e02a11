// The user's marks in front of a file name: the characters of the special character set, a
// letter in either case, as names arrive in capitals.
#pragma once

#include <cstddef>
#include <string_view>

#include "comparer/reading/comparer_options.h"
#include "comparer/reading/markup.h"

namespace korven {

// A matched file carries over at most this many of its older line's marks.
constexpr size_t kCarriedMarks = 2;

// The marks name begins with, a pass over the set for every character: the straightforward count.
size_t countMarks(const char* set, std::string_view name);

// The marks of a set, looked up by byte: what countMarks counts, without a pass over the set for
// every character.
struct MarkTable {
  bool isMark[256] = {};

  explicit MarkTable(const char* set) {
    for (; *set != '\0'; ++set) isMark[static_cast<unsigned char>(toUpperAscii(*set))] = true;
  }
  size_t count(std::string_view name) const {
    size_t count = 0;
    while (count < name.size() && isMark[static_cast<unsigned char>(name[count])]) ++count;
    return count;
  }
  // Whether a name is no more than marks: namesNoFile by the table.
  bool namesNoFile(std::string_view name) const { return count(name) == name.size(); }
};

// Whether a name is no more than marks (a ruler, say, or a line of blanks): no file.
bool namesNoFile(const ComparerOptions& options, std::string_view name);

}  // namespace korven
