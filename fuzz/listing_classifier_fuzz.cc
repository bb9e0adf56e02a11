// The listing classifier on any line, of any length: every part of an entry is a view of the
// line in the order the line holds them, the marks are marks and the mode a mode, the name runs
// from the second character after the date to the end of the line (a link's target after it),
// the date's fields are in range, a header is exactly a line that is no entry and ends in ":",
// a "**NEW** " marker is never followed by a header, the fast entry reader agrees with the
// plain one, what is appended to a line changes no part of it but the name or the target, and
// a line mayBeMarkupOrHeader() lets pass is an entry or Blank.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "comparer/reading/line_classifier.h"
#include "comparer/reading/listing_classifier.h"
#include "comparer/reading/markup.h"

using namespace korven;

namespace {

void check(bool condition) {
  if (!condition) abort();
}

bool inside(std::string_view part, std::string_view text) {
  return part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size();
}

void checkEntry(const ListingEntry& entry, std::string_view text, const ListingMarks& marks) {
  check(!entry.name.empty());
  check(inside(entry.marks, text) && inside(entry.size, text) && inside(entry.name, text));
  for (char c : entry.marks) check(marks.has(c));
  const char* mode = entry.marks.data() + entry.marks.size();
  check(entry.type == *mode && std::strchr("-bcdlpsDCMnPw?", entry.type) != nullptr);
  for (int i = 1; i < 10; ++i) check(mode[i] != '\0' && std::strchr("-rwxsStTlL?", mode[i]));
  check(mode + 10 < entry.size.data() && entry.size.data() + entry.size.size() < entry.name.data());
  check(!entry.size.empty() && entry.size.back() >= '0' && entry.size.back() <= '9');
  // A link's name ends before its first " -> ", and its target is the rest; any other name
  // runs to the end.
  const char* end = text.data() + text.size();
  const char* nameEnd = entry.name.data() + entry.name.size();
  if (entry.type == 'l') check(entry.name.find(" -> ") == std::string_view::npos);
  if (nameEnd != end) {
    check(entry.type == 'l' && end - nameEnd >= 4 && std::string_view(nameEnd, 4) == " -> ");
    check(entry.target == std::string_view(nameEnd + 4, static_cast<size_t>(end - nameEnd - 4)));
  } else {
    check(entry.target.empty());
  }
  const ListingDate& date = entry.date;
  check(date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31);
  check(date.year >= -1 && date.year <= 9999);
  check(date.minutes >= -1 && date.minutes < 24 * 60);
  check(date.year >= 0 || date.minutes >= 0);
  // One delimiter stands between the date's last field and the name.
  check(isTokenDelimiter(entry.name.data()[-1]) && !isTokenDelimiter(entry.name.data()[-2]));
}

bool sameView(std::string_view a, std::string_view b) {
  return a.data() == b.data() && a.size() == b.size();
}

bool sameEntry(const ListingEntry& a, const ListingEntry& b) {
  return sameView(a.marks, b.marks) && a.type == b.type && sameView(a.size, b.size) &&
         sameView(a.name, b.name) && sameView(a.target, b.target) && a.date.month == b.date.month &&
         a.date.day == b.date.day && a.date.year == b.date.year && a.date.minutes == b.date.minutes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the marks: the default set, or letters and signs of a custom one.
  const char* set = data[0] % 3 == 0 ? "@%^-?" : data[0] % 3 == 1 ? "AB*" : "";
  ListingMarks marks(set);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  ListingEntry entry;
  LineKind kind = classifyListingLine(text, marks, entry);
  LineKind directive = matchCommentDirective(text);
  if (directive != Blank) check(kind == directive);
  bool newDirectory = text.size() >= 19 && equalsIgnoringCase(text.data(), kNewDirectoryMarker, 19);
  bool marked = text.size() >= 8 && equalsIgnoringCase(text.data(), kNewFileMarker, 8);
  std::string_view rest = marked ? std::string_view(text).substr(8) : std::string_view(text);
  ListingEntry alone;
  bool isEntry = readListingEntry(rest, marks, alone);
  // The fast reader gives what the plain one, the reference, gives.
  ListingEntry plain;
  check(readListingEntryPlainly(rest, marks, plain) == isEntry);
  if (isEntry) check(sameEntry(alone, plain));
  if (directive == Blank && !newDirectory) {
    check(kind == (isEntry                                           ? FileLine
                   : marked || text.size() < 2 || text.back() != ':' ? Blank
                                                                     : DirectoryHeader));
  }
  if (kind == FileLine) {
    checkEntry(entry, rest, marks);
    check(entry.name == alone.name && entry.size == alone.size && entry.marks == alone.marks);
  } else if (kind == DirectoryHeader) {
    check(entry.name.data() == text.data() && entry.name.size() + 1 == text.size());
  } else {
    check(entry.name.empty());
  }

  // Through the run's classifier: the same kind, the name whole, the marker taken off; a line
  // with marks in front of its marker as the line with the marker first.
  std::string scratch;
  size_t typedMarks = marksBeforeNewFileMarker(text);
  const std::string asRead =
      typedMarks != 0 ? std::string(markerFirst(scratch, text, typedMarks)) : text;
  ListingEntry readEntry;
  LineKind readKind = classifyListingLine(asRead, marks, readEntry);
  bool readMarked = typedMarks != 0 || marked;
  LineClassifier classifier{widestScan()};
  classifier.useListing(set);
  Name name;
  name.assign("left over");
  std::string_view line = text;
  check(classifyLine(classifier, line, name) == readKind);
  check(name.view() == readEntry.name);
  check(line == (readMarked ? std::string_view(asRead).substr(8) : std::string_view(asRead)));
  check(classifier.active == HeaderFormat::Listing);
  // What the read pass takes on trust, past a header block, without reading the line.
  if (!mayBeMarkupOrHeader(text)) check(kind == FileLine || kind == Blank);

  // More text at the end changes no part of an entry but its name or its target.
  if (kind == FileLine) {
    const std::string longer = text + "x";
    ListingEntry more;
    check(classifyListingLine(longer, marks, more) == FileLine);
    check(more.marks == entry.marks && more.size == entry.size && more.type == entry.type);
    check(more.date.month == entry.date.month && more.date.day == entry.date.day &&
          more.date.year == entry.date.year && more.date.minutes == entry.date.minutes);
    bool linked = entry.name.data() + entry.name.size() != text.data() + text.size();
    if (linked) {
      check(more.name == entry.name && more.target == std::string(entry.target) + "x");
    } else {
      check(more.name == std::string(entry.name) + "x" && more.target.empty());
    }
  }
  return 0;
}
