// The one active line classifier of a run: what an index line is, and its name. It starts by
// detecting the header format and is fixed, for good, by the first header it recognises.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "comparer/files/wide_scan.h"
#include "comparer/reading/listing_classifier.h"
#include "comparer/reading/markup.h"

namespace korven {

// Listing: the lines of ls -lR listings (--ls), for the whole run.
enum class HeaderFormat {
  AutoDetect,
  DirectoryKeyword,
  ColonForm,
  AreaKeyword,
  UserPattern,
  Listing
};

// The user's header format: a header begins with the prefix and holds the suffix after the name.
struct HeaderPattern {
  char prefixText[69] = {};
  int16_t prefixLength = 0;
  char suffixText[69] = {};
  int16_t suffixLength = 0;
};

// What a caller knows of the lines it classifies, so that the classifier can leave steps out: a
// hint changes no kind and no name that the caller looks at.
struct LineHints {
  // The names of plain file lines are not looked at (the read pass wants kinds, and no name but a
  // header's); a format whose headers can be plain lines names them all the same.
  bool plainFileNamesUnused = false;
  // The plain lines hold no keyword of the format (the read pass found none in their directory):
  // each is named by the first-token rule, and the search for the keyword is left out. Under the
  // colon form and a format file, where a header is what a keyword makes of a plain line, this
  // means that no plain line is a header.
  bool plainLinesHoldNoKeyword = false;
};

struct LineClassifier {
  explicit LineClassifier(const WideScan& scan, HeaderFormat active = HeaderFormat::AutoDetect,
                          const HeaderPattern& pattern = {})
      : scan(scan), active(active), pattern(pattern) {}

  // The run's scans, which plain lines are looked at with. With the plain ones, the reference,
  // every line goes through the full steps: plain lines take no shortcut.
  WideScan scan;
  HeaderFormat active;
  HeaderPattern pattern;
  ListingMarks listingMarks;  // under Listing: what may stand before an entry's mode
  // The plain lines so far that held a keyword of the format (the colon form's lone ":" and a
  // format file's prefix among them), and every header of those formats: the read pass tells
  // from it which directories have none.
  uint64_t plainKeywordLines = 0;
  // A line with marks typed in front of its new-file marker, put together with the marker at
  // its front; it grows with the longest such line and is reused.
  std::string rebuilt;

  // What line is, from its first kRuleLength characters, and its name, in capitals, in name;
  // a listing's line from all of it, and its name whole and as it stands.
  // The line is not changed here: classifyLine() takes a leading "**NEW** " off it.
  LineKind operator()(std::string_view line, Name& name, LineHints hints = {});
  // For --ls, before any line is read: the listing classifier for the whole run.
  void useListing(const char* specialCharacterSet) {
    active = HeaderFormat::Listing;
    listingMarks = ListingMarks(specialCharacterSet);
    listingMarks.plain = scan.plain();
  }
};

inline bool beginsWithNewFileMarker(std::string_view line) {
  return line.size() >= 8 && line[0] == '*' && equalsIgnoringCase(line.data(), kNewFileMarker, 8);
}

// The marks a user typed in front of a new-file marker, as in "@**NEW** STARS.ZIP": one to ten
// characters, the first no '#', none a separator or '*', right before the marker (in any case).
// Their count, or 0 when the line has none. Most lines hold no '*' in their first 11 characters,
// which one compare of 16 bytes tells.
size_t marksBeforeNewFileMarkerSlowly(std::string_view line);
inline size_t marksBeforeNewFileMarker(std::string_view line) {
  if (line.size() >= 16) {
    return (placesIn16(line.data(), '*') & 0x7fe) == 0 ? 0 : marksBeforeNewFileMarkerSlowly(line);
  }
  return line.size() > 8 ? marksBeforeNewFileMarkerSlowly(line) : 0;
}

// The line with the marker that its marks stand before moved to its front, in text.
std::string_view markerFirst(std::string& text, std::string_view line, size_t marks);

// Whether the second token of a line is a lone ":", as far as the line's first 32 bytes tell
// (its first 16 when it is shorter): 1 or 0, or -1 when the first token, or a gap before or
// after it, runs past them. The line has at least 16 characters.
inline int secondTokenIsLoneColon(std::string_view line) {
  const char* text = line.data();
  unsigned window = line.size() >= 32 ? 32 : 16;
  uint32_t delimiters = delimitersIn16(text);
  if (window == 32) delimiters |= uint32_t{delimitersIn16(text + 16)} << 16;
  uint32_t inWindow = window == 32 ? ~uint32_t{0} : 0xffffu;
  uint32_t firstBytes = ~delimiters & inWindow;
  if (firstBytes == 0) return -1;
  unsigned firstStart = static_cast<unsigned>(__builtin_ctz(firstBytes));
  uint32_t ends = delimiters & inWindow & (~uint32_t{0} << firstStart);
  if (ends == 0) return -1;
  unsigned firstEnd = static_cast<unsigned>(__builtin_ctz(ends));
  uint32_t others = ~delimiters & inWindow & (~uint32_t{0} << firstEnd);
  if (others == 0) return -1;
  unsigned second = static_cast<unsigned>(__builtin_ctz(others));
  if (second + 1 >= window) return -1;
  return text[second] == ':' && (delimiters >> (second + 1) & 1u) != 0 ? 1 : 0;
}

// Whether text holds "AREA:" in any case: each ":" is looked at with the four bytes before it
// (the case bit set makes capitals of a letter small, and of no other byte those letters).
inline bool holdsAreaWord(std::string_view text) {
  constexpr uint32_t kArea = 'a' | 'r' << 8 | 'e' << 16 | uint32_t{'a'} << 24;
  const char* start = text.data();
  const char* end = start + text.size();
  const char* at = static_cast<const char*>(std::memchr(start, ':', text.size()));
  for (; at != nullptr;
       at = static_cast<const char*>(std::memchr(at + 1, ':', static_cast<size_t>(end - at - 1)))) {
    if (at - start < 4) continue;
    uint32_t word;
    std::memcpy(&word, at - 4, sizeof word);
    if ((word | 0x20202020u) == kArea) return true;
  }
  return false;
}

// The usual plain line of 16 characters or more, with no '*' among its first 11, told from its
// first 16 bytes without the format's routine: a line that begins with neither '#' nor '*' is no
// directive and carries no marker, and where the format can take it for no header it is named by
// its first token. So it is where the caller knows that its plain lines hold no keyword (under a
// fixed format); under the keyword format where the first "." or "/" stands among the 16 bytes
// with no "D" before it where a "DIRECTORY" could begin and end before it; under the colon form
// where its second token, seen in the first 32 bytes, is no lone ":" or, unseen, it holds no ":";
// under the area format where it holds no "AREA:"; and under a format file where its first
// character cannot begin the prefix. A first token that begins the line and ends within the 16
// bytes is copied from them; a line that begins with blanks is told only where file lines'
// names are not wanted, and when its first 16 bytes hold a token. False, with nothing done, for any
// other line, which the classifier then decides; always false under the plain scans, the reference.
__attribute__((always_inline)) inline bool classifyUsualLine(const LineClassifier& classifier,
                                                             std::string_view line, Name& name,
                                                             LineHints hints, LineKind& kind) {
  constexpr unsigned kFixedFormats = 1u << static_cast<unsigned>(HeaderFormat::DirectoryKeyword) |
                                     1u << static_cast<unsigned>(HeaderFormat::ColonForm) |
                                     1u << static_cast<unsigned>(HeaderFormat::AreaKeyword) |
                                     1u << static_cast<unsigned>(HeaderFormat::UserPattern);
  constexpr unsigned kKeywordLength = 9;  // "DIRECTORY"
  const char* text = line.data();
  // A line that begins with blanks is told only where its name is not wanted.
  bool blankFirst = isTokenDelimiter(line[0]);
  if (line[0] == '#' || (blankFirst && !hints.plainFileNamesUnused) || classifier.scan.plain()) {
    return false;
  }
  HeaderFormat format = classifier.active;
  if (hints.plainLinesHoldNoKeyword && (kFixedFormats >> static_cast<unsigned>(format) & 1u) != 0) {
    // Named by the first token, whatever the format.
  } else if (format == HeaderFormat::DirectoryKeyword) {
    // Past the first nine places, a "D" where the word could begin before the "." or "/".
    unsigned stops = placesOfEitherIn16(text, '.', '/');
    if (stops == 0) return false;
    unsigned stop = static_cast<unsigned>(__builtin_ctz(stops));
    if (stop >= kKeywordLength &&
        (placesOfEitherIn16(text, 'D', 'd') & ((1u << (stop - kKeywordLength + 1)) - 1)) != 0) {
      return false;
    }
  } else if (format == HeaderFormat::ColonForm) {
    int lone = secondTokenIsLoneColon(line);
    if (lone > 0 || (lone < 0 && std::memchr(text, ':', ruledPart(line).size()) != nullptr)) {
      return false;
    }
  } else if (format == HeaderFormat::AreaKeyword) {
    if (holdsAreaWord(ruledPart(line))) return false;
  } else if (format == HeaderFormat::UserPattern) {
    if (classifier.pattern.prefixLength <= 0 ||
        toUpperAscii(text[0]) == toUpperAscii(classifier.pattern.prefixText[0])) {
      return false;
    }
  } else {
    return false;
  }
  if (hints.plainFileNamesUnused) {
    // A token among the first 16 bytes makes a file line; a line of blanks there is left over.
    if (blankFirst && delimitersIn16(text) == 0xffffu) return false;
    name.clear();
    kind = FileLine;
    return true;
  }
  unsigned delimiters = delimitersIn16(text);
  if (delimiters == 0) return false;
  size_t length = static_cast<size_t>(__builtin_ctz(delimiters));
  name.clear();
  copyUpper16(name.text, text);
  name.text[length] = '\0';
  name.length = length;
  kind = FileLine;
  return true;
}

// Classifies line, which then loses a leading "**NEW** ": the view moves past it, the rest of the
// line keeps its case. Every classifier removes the marker; no directive begins with it. A marker
// after marks is taken out of the line, which then views the classifier's text until its next
// such line.
__attribute__((always_inline)) inline LineKind classifyLine(LineClassifier& classifier,
                                                            std::string_view& line, Name& name,
                                                            LineHints hints = {}) {
  // The usual line: no '*' in its first 11 characters, so neither a marker at its front nor
  // marks before one.
  if (line.size() >= 16 && (placesIn16(line.data(), '*') & 0x7ff) == 0) [[likely]] {
    LineKind kind;
    if (classifyUsualLine(classifier, line, name, hints, kind)) return kind;
    return classifier(line, name, hints);
  }
  if (size_t marks = marksBeforeNewFileMarker(line)) [[unlikely]] {
    line = markerFirst(classifier.rebuilt, line, marks);
    LineKind kind = classifier(line, name);
    line.remove_prefix(8);
    return kind;
  }
  LineKind kind = classifier(line, name, hints);
  if (beginsWithNewFileMarker(line)) line.remove_prefix(8);
  return kind;
}

// The listing classifier's classifyLine: line loses a leading "**NEW** ", and entry gets the
// parts of an entry.
inline LineKind classifyEntryLine(const ListingMarks& marks, std::string_view& line,
                                  ListingEntry& entry) {
  LineKind kind = classifyListingLine(line, marks, entry);
  if (beginsWithNewFileMarker(line)) line.remove_prefix(8);
  return kind;
}

// The same for a line as read, which may hold marks in front of its marker: as classifyLine
// leaves it, line then views the classifier's text.
inline LineKind classifyEntryLine(LineClassifier& classifier, std::string_view& line,
                                  ListingEntry& entry) {
  if (size_t marks = marksBeforeNewFileMarker(line)) [[unlikely]] {
    line = markerFirst(classifier.rebuilt, line, marks);
  }
  return classifyEntryLine(classifier.listingMarks, line, entry);
}

LineKind classifyAutoDetect(LineClassifier& classifier, std::string_view line, Name& name);
LineKind classifyDirectoryKeyword(const WideScan& scan, std::string_view line, Name& name,
                                  LineHints hints = {});
LineKind classifyColonForm(const WideScan& scan, std::string_view line, Name& name,
                           LineHints hints = {});
LineKind classifyAreaKeyword(const WideScan& scan, std::string_view line, Name& name,
                             LineHints hints = {});
LineKind classifyUserPattern(const WideScan& scan, const HeaderPattern& pattern,
                             std::string_view line, Name& name, LineHints hints = {});
// A listing's line; an entry's or header's name whole, a view of line.
LineKind classifyListing(const ListingMarks& marks, std::string_view line, Name& name);

}  // namespace korven
