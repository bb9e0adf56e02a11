// The lines of a listing as ls -lR writes it: entries, whose name is the last field, headers
// ("pub/games:"), and every other line, which names no file.
#pragma once

#include <cstdint>
#include <string_view>

#include "comparer/reading/markup.h"

namespace korven {

// The characters that may stand before an entry's mode as marks: those of the
// SpecialCharacterSet, a letter in either case.
struct ListingMarks {
  bool isMark[256] = {};
  // Entries read plainly, field by field: the reference of a run with the plain scans.
  bool plain = false;

  ListingMarks() = default;
  explicit ListingMarks(const char* set);
  bool has(char c) const { return isMark[static_cast<unsigned char>(c)]; }
};

// An entry's date as far as it is written: ls writes a time of day for a recent file and the
// year for an older one.
struct ListingDate {
  int month = 0;     // 1 to 12
  int day = 0;       // 1 to 31
  int year = -1;     // -1: not written
  int minutes = -1;  // hours * 60 + minutes; -1: no time written
};

// The parts of an entry, each a view of the line it was read from.
struct ListingEntry {
  std::string_view marks;  // before the mode, as they stand
  char type = 0;           // the mode's first character
  std::string_view size;   // the size, or a device's numbers ("1, 3", "1,3") from first to last
  ListingDate date;
  std::string_view name;    // whole, blanks included
  std::string_view target;  // of a link (type l): what follows the first " -> "
};

// Whether text (a line, or what follows a "**NEW** " marker) is an entry; if so its parts (if
// not, entry holds nothing of use). The tokens come from one mask of the line's first 64 bytes;
// with marks.plain, and for a line of more tokens than an entry has, readListingEntryPlainly.
bool readListingEntry(std::string_view text, const ListingMarks& marks, ListingEntry& entry);
// The same, token by token, a byte at a time: the reference readListingEntry is held against.
bool readListingEntryPlainly(std::string_view text, const ListingMarks& marks, ListingEntry& entry);

// Whether a line of a listing can be a comment directive, a marker or a header: a line that
// begins with neither '#' nor '*' and does not end in ':' is an entry or names no file.
inline bool mayBeMarkupOrHeader(std::string_view line) {
  return line.empty() || line[0] == '#' || line[0] == '*' || line.back() == ':';
}

// One of the characters ls may write after the ten of a mode: "+" (an ACL), "." (a security
// context) or "@" (extended attributes).
inline bool isModeSuffix(char c) {
  return c == '+' || c == '.' || c == '@';
}

// Whether a line, were it an entry, could have marks before its mode: a first token that ends
// by the line's eleventh character, or by its twelfth after a mode suffix, is too short to hold
// marks and ten mode characters.
inline bool mayHaveMarks(std::string_view line) {
  if (line.size() > 10 && isTokenDelimiter(line[10])) return false;
  return !(line.size() > 11 && isModeSuffix(line[10]) && isTokenDelimiter(line[11]));
}

// What a line of a listing is: a comment directive, a new-directory marker, a FileLine (an
// entry, "**NEW** " in front or not; entry holds its parts), a DirectoryHeader (entry.name is the
// directory's name, the line up to its last ":"), or Blank for every other line. The whole line
// is read, not only the part the other classifiers look at.
LineKind classifyListingLine(std::string_view line, const ListingMarks& marks, ListingEntry& entry);

}  // namespace korven
