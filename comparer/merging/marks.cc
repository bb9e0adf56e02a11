/*
 * Counts a name's leading marks by scanning the set afresh for each character; an empty name
 * counts as nothing but marks.
 */
#include "comparer/merging/marks.h"

namespace korven {

namespace {

bool isMark(const char* set, char c) {
  if (c == '\0') return false;
  for (; *set != '\0'; ++set) {
    // c is compared unraised, so letter marks are found only in capitals.
    if (toUpperAscii(*set) == c) return true;
  }
  return false;
}

}  // namespace

size_t countMarks(const char* set, std::string_view name) {
  size_t count = 0;
  while (count < name.size() && isMark(set, name[count])) ++count;
  return count;
}

bool namesNoFile(const ComparerOptions& options, std::string_view name) {
  return countMarks(options.SpecialCharacterSet, name) == name.size();
}

}  // namespace korven
