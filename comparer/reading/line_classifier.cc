#include "comparer/reading/line_classifier.h"

#include <cstring>
#include <optional>

#include "comparer/reading/tokens.h"

namespace korven {

namespace {

constexpr size_t kNewFileMarkerLength = 8;
constexpr size_t kNewDirectoryMarkerLength = 19;
constexpr char kDirectoryKeyword[] = "DIRECTORY";
constexpr size_t kDirectoryKeywordLength = 9;
constexpr char kAreaKeyword[] = "AREA:";
constexpr size_t kAreaKeywordLength = 5;
constexpr size_t kMaxPatternLength = sizeof(HeaderPattern::prefixText) - 1;

// The upper-cased copy of the line's first kRuleLength characters that every test but the
// new-file marker looks at. It ends at its length: a NUL is a character like any other.
struct WorkingCopy {
  char text[kRuleLength + 1];
  size_t length;
  const char* end() const { return text + length; }
  std::string_view view() const { return {text, length}; }
};

void setName(Name& name, const char* text, size_t length) {
  name.assign({text, length});
}

void setName(Name& name, const Token& token) {
  setName(name, token.text, token.length);
}

void makeWorkingCopy(std::string_view whole, WorkingCopy& work) {
  size_t length = whole.size() < kRuleLength ? whole.size() : kRuleLength;
  copyUpper(work.text, whole.data(), length, whole.data() + whole.size());
  work.length = length;
}

// The first occurrence of word (at least two characters, in capitals) in the working copy, or
// nullptr. The copy is in capitals, so that ignoring case finds the word as it stands.
const char* findWord(const WideScan& scan, const WorkingCopy& work, const char* word,
                     size_t wordLength) {
  size_t at = scan.findIgnoringCase(work.text, work.length, word, wordLength);
  return at == kNotFound ? nullptr : work.text + at;
}

Token firstTokenWide(const char* text, const char* end) {
  TokenBounds token = findFirstToken(text, end);
  return {token.begin, static_cast<size_t>(token.end - token.begin)};
}

// The steps every classifier begins with: working copy, empty name, directive, new-file marker.
// A result when they decide the line; a marked file line is never tested as a header.
// The marker is taken off by classifyLine(); the name is the token after it.
std::optional<LineKind> classifyCommon(std::string_view line, Name& name, WorkingCopy& work) {
  makeWorkingCopy(line, work);
  name.clear();
  if (work.text[0] == '#' && work.length != 0) {
    if (LineKind directive = matchCommentDirective(work.view()); directive != Blank) {
      return directive;
    }
  }
  if (beginsWithNewFileMarker(line)) {
    // With only separators after the marker the name stays empty.
    setName(name, firstToken(work.text + kNewFileMarkerLength, work.end()));
    return FileLine;
  }
  return std::nullopt;
}

bool isNewDirectoryMarker(const WorkingCopy& work) {
  return work.length >= kNewDirectoryMarkerLength &&
         std::memcmp(work.text, kNewDirectoryMarker, kNewDirectoryMarkerLength) == 0;
}

// The first token names the line; no token leaves it Blank.
LineKind classifyByFirstToken(const WorkingCopy& work, Name& name) {
  Token first = firstToken(work.text, work.end());
  if (!first) return Blank;
  setName(name, first);
  return FileLine;
}

// A colon-form header: its second token is a lone ":".
bool hasColonAsSecondToken(const char* text, const char* end) {
  Token second = nextToken(firstToken(text, end), end);
  return second.length == 1 && second.text[0] == ':';
}

// The first "DIRECTORY", even inside a word, counts only when it begins before the first "."
// and the first "/": so a file name or a path that merely holds the word is no header.
bool isKeywordAccepted(const WorkingCopy& work, const char* keyword) {
  const void* dot = std::memchr(work.text, '.', work.length);
  const void* slash = std::memchr(work.text, '/', work.length);
  return (dot == nullptr || keyword < dot) && (slash == nullptr || keyword < slash);
}

Token tokenAfterKeyword(const WorkingCopy& work, const char* keyword) {
  return firstToken(keyword + kDirectoryKeywordLength, work.end());
}

Token tokenAfterArea(const WideScan& scan, const WorkingCopy& work) {
  const char* area = findWord(scan, work, kAreaKeyword, kAreaKeywordLength);
  return area == nullptr ? Token{} : firstToken(area + kAreaKeywordLength, work.end());
}

// Whether the working copy holds the length characters of pattern at text, ignoring case.
bool holdsAt(const WorkingCopy& work, const char* text, const char* pattern, size_t length) {
  if (static_cast<size_t>(work.end() - text) < length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (toUpperAscii(text[i]) != toUpperAscii(pattern[i])) return false;
  }
  return true;
}

size_t patternLength(int16_t length) {
  if (length < 0) return 0;
  return static_cast<size_t>(length) > kMaxPatternLength ? kMaxPatternLength
                                                         : static_cast<size_t>(length);
}

// The plain-line shortcut. A line that begins with neither '#' nor '*' is no directive, carries
// no new-file marker and no new-directory marker; when it also holds no keyword of the format
// (in any case), every classifier but the user pattern's ends with the first-token rule, and
// the first token of the working copy is the line's first token in capitals (the separators are
// no letters). So such a line is classified from its first token, without the working copy.
struct PlainLine {
  const char* text;
  size_t length;
};

bool isPlain(const WideScan& scan, std::string_view line, PlainLine& plain) {
  if (scan.plain() || (!line.empty() && (line[0] == '#' || line[0] == '*'))) return false;
  std::string_view ruled = ruledPart(line);
  plain = {ruled.data(), ruled.size()};
  return true;
}

// Whether the line holds upperWord (at least two characters), ignoring the case of a to z.
bool holdsIgnoringCase(const WideScan& scan, const PlainLine& plain, const char* upperWord,
                       size_t wordLength) {
  return scan.findIgnoringCase(plain.text, plain.length, upperWord, wordLength) != kNotFound;
}

// Whether the line holds "AREA:"; most lines hold no colon at all, which is quicker to tell.
bool holdsAreaKeyword(const WideScan& scan, const PlainLine& plain) {
  return std::memchr(plain.text, ':', plain.length) != nullptr &&
         holdsIgnoringCase(scan, plain, kAreaKeyword, kAreaKeywordLength);
}

// Whether the line holds "DIRECTORY" where the keyword rule can accept it: before the first "."
// and the first "/". The word holds neither, so it begins before them only where it ends before
// them, and the search stops there; a file name usually puts a "." within its first characters.
bool holdsAcceptedKeyword(const WideScan& scan, const PlainLine& plain) {
  size_t stop = static_cast<size_t>(
      findEitherByte(plain.text, plain.text + plain.length, '.', '/') - plain.text);
  if (stop < kDirectoryKeywordLength) return false;
  // A short file name before its "." is looked at where the word could begin: its first three
  // letters and its last, as (c | 0x20) folds a letter and maps no other byte onto it.
  size_t starts = stop - kDirectoryKeywordLength + 1;
  if (starts <= 8) {
    const char* t = plain.text;
    bool candidate = false;
    for (size_t at = 0; at < starts; ++at) {
      candidate |= (t[at] | 0x20) == 'd' && (t[at + 1] | 0x20) == 'i' &&
                   (t[at + 2] | 0x20) == 'r' && (t[at + 8] | 0x20) == 'y';
    }
    if (!candidate) return false;
  }
  return scan.findIgnoringCase(plain.text, stop, kDirectoryKeyword, kDirectoryKeywordLength) !=
         kNotFound;
}

// The first-token rule on the line itself; the name in capitals.
LineKind classifyPlainByFirstToken(const PlainLine& plain, Name& name, Token& first) {
  name.clear();
  const char* end = plain.text + plain.length;
  first = firstTokenWide(plain.text, end);
  if (!first) return Blank;
  size_t length = first.length > kMaxNameLength ? kMaxNameLength : first.length;
  copyUpper(name.text, first.text, length, end);
  name.length = length;
  return FileLine;
}

// The first-token rule without the name: Blank or FileLine, and an empty name.
LineKind classifyPlainUnnamed(const PlainLine& plain, Name& name) {
  name.clear();
  if (plain.length != 0 && !isTokenDelimiter(plain.text[0])) return FileLine;
  return firstTokenWide(plain.text, plain.text + plain.length) ? FileLine : Blank;
}

// The directory-keyword and area-keyword classifiers; a classifier, when given, counts the plain
// lines that held the keyword. Inlined into the dispatch, as its plain-line path runs for nearly
// every line.
__attribute__((always_inline)) inline LineKind classifyKeyworded(const WideScan& scan,
                                                                 LineClassifier* classifier,
                                                                 HeaderFormat format,
                                                                 std::string_view line, Name& name,
                                                                 LineHints hints);

}  // namespace

namespace {

// One routine for each fixed format, so that the dispatch only jumps to the one it needs and
// sets up no frame of its own.
__attribute__((noinline)) LineKind classifyWithKeyword(LineClassifier& classifier,
                                                       std::string_view line, Name& name,
                                                       LineHints hints) {
  return classifyKeyworded(classifier.scan, &classifier, HeaderFormat::DirectoryKeyword, line, name,
                           hints);
}

__attribute__((noinline)) LineKind classifyWithArea(LineClassifier& classifier,
                                                    std::string_view line, Name& name,
                                                    LineHints hints) {
  return classifyKeyworded(classifier.scan, &classifier, HeaderFormat::AreaKeyword, line, name,
                           hints);
}

// A header of the colon form or of a format file counts as a keyword line.
__attribute__((noinline)) LineKind classifyWithColon(LineClassifier& classifier,
                                                     std::string_view line, Name& name,
                                                     LineHints hints) {
  LineKind kind = classifyColonForm(classifier.scan, line, name, hints);
  if (kind == DirectoryHeader) ++classifier.plainKeywordLines;
  return kind;
}

__attribute__((noinline)) LineKind classifyWithPattern(LineClassifier& classifier,
                                                       std::string_view line, Name& name,
                                                       LineHints hints) {
  LineKind kind = classifyUserPattern(classifier.scan, classifier.pattern, line, name, hints);
  if (kind == DirectoryHeader) ++classifier.plainKeywordLines;
  return kind;
}

__attribute__((noinline)) LineKind classifyWithListing(LineClassifier& classifier,
                                                       std::string_view line, Name& name) {
  return classifyListing(classifier.listingMarks, line, name);
}

__attribute__((always_inline)) inline LineKind classifyPlainWithoutKeyword(const PlainLine& plain,
                                                                           Name& name,
                                                                           LineHints hints);

// A plain line where the caller knows that plain lines hold no keyword: the first-token rule,
// under every fixed format but the listing's (see LineHints).
__attribute__((noinline)) LineKind classifyKnownPlain(std::string_view line, Name& name,
                                                      LineHints hints) {
  std::string_view ruled = ruledPart(line);
  return classifyPlainWithoutKeyword({ruled.data(), ruled.size()}, name, hints);
}

}  // namespace

LineKind LineClassifier::operator()(std::string_view line, Name& name, LineHints hints) {
  // The usual line of the merge pass, without the format's routine.
  constexpr unsigned kFixedFormats = 1u << static_cast<unsigned>(HeaderFormat::DirectoryKeyword) |
                                     1u << static_cast<unsigned>(HeaderFormat::ColonForm) |
                                     1u << static_cast<unsigned>(HeaderFormat::AreaKeyword) |
                                     1u << static_cast<unsigned>(HeaderFormat::UserPattern);
  if (hints.plainLinesHoldNoKeyword && (kFixedFormats >> static_cast<unsigned>(active) & 1u) &&
      (line.empty() || (line[0] != '#' && line[0] != '*')) && !scan.plain()) {
    return classifyKnownPlain(line, name, hints);
  }
  switch (active) {
    case HeaderFormat::AutoDetect:
      return classifyAutoDetect(*this, line, name);
    case HeaderFormat::DirectoryKeyword:
      return classifyWithKeyword(*this, line, name, hints);
    case HeaderFormat::ColonForm:
      return classifyWithColon(*this, line, name, hints);
    case HeaderFormat::AreaKeyword:
      return classifyWithArea(*this, line, name, hints);
    case HeaderFormat::UserPattern:
      return classifyWithPattern(*this, line, name, hints);
    case HeaderFormat::Listing:
      return classifyWithListing(*this, line, name);
  }
  return classifyAutoDetect(*this, line, name);
}

// The first header recognised here fixes the format for the rest of the run.
LineKind classifyAutoDetect(LineClassifier& classifier, std::string_view line, Name& name) {
  PlainLine plain;
  if (isPlain(classifier.scan, line, plain)) {
    if (!holdsIgnoringCase(classifier.scan, plain, kDirectoryKeyword, kDirectoryKeywordLength) &&
        !holdsIgnoringCase(classifier.scan, plain, kAreaKeyword, kAreaKeywordLength)) {
      Token first;
      if (classifyPlainByFirstToken(plain, name, first) == Blank) return Blank;
      if (!hasColonAsSecondToken(plain.text, plain.text + plain.length)) return FileLine;
      ++classifier.plainKeywordLines;
      classifier.active = HeaderFormat::ColonForm;
      return DirectoryHeader;
    }
    ++classifier.plainKeywordLines;
  }
  WorkingCopy work;
  if (auto kind = classifyCommon(line, name, work)) return *kind;
  if (const char* keyword =
          findWord(classifier.scan, work, kDirectoryKeyword, kDirectoryKeywordLength)) {
    if (isNewDirectoryMarker(work)) return NewDirectoryMarker;
    Token following = tokenAfterKeyword(work, keyword);
    if (isKeywordAccepted(work, keyword) && following) {
      setName(name, following);
      classifier.active = HeaderFormat::DirectoryKeyword;
      return DirectoryHeader;
    }
  }
  if (Token following = tokenAfterArea(classifier.scan, work)) {
    setName(name, following);
    classifier.active = HeaderFormat::AreaKeyword;
    return DirectoryHeader;
  }
  if (classifyByFirstToken(work, name) == Blank) return Blank;
  if (!hasColonAsSecondToken(work.text, work.end())) return FileLine;
  classifier.active = HeaderFormat::ColonForm;
  return DirectoryHeader;
}

LineKind classifyDirectoryKeyword(const WideScan& scan, std::string_view line, Name& name,
                                  LineHints hints) {
  return classifyKeyworded(scan, nullptr, HeaderFormat::DirectoryKeyword, line, name, hints);
}

namespace {

// A plain line without the keyword: the first-token rule. Inlined into the dispatch with the
// keyword formats, as nearly every line of the merge pass comes here.
__attribute__((always_inline)) inline LineKind classifyPlainWithoutKeyword(const PlainLine& plain,
                                                                           Name& name,
                                                                           LineHints hints) {
  if (hints.plainFileNamesUnused) return classifyPlainUnnamed(plain, name);
  Token first;
  return classifyPlainByFirstToken(plain, name, first);
}

__attribute__((noinline)) LineKind classifyDirectoryKeywordAfterPlain(const WideScan& scan,
                                                                      std::string_view line,
                                                                      Name& name) {
  WorkingCopy work;
  if (auto kind = classifyCommon(line, name, work)) return *kind;
  if (const char* keyword = findWord(scan, work, kDirectoryKeyword, kDirectoryKeywordLength)) {
    if (isNewDirectoryMarker(work)) return NewDirectoryMarker;
    if (isKeywordAccepted(work, keyword)) {
      Token following = tokenAfterKeyword(work, keyword);
      if (!following) return Blank;
      setName(name, following);
      return DirectoryHeader;
    }
  }
  return classifyByFirstToken(work, name);
}

__attribute__((noinline)) LineKind classifyAreaKeywordAfterPlain(const WideScan& scan,
                                                                 std::string_view line, Name& name);

__attribute__((always_inline)) inline LineKind classifyKeyworded(const WideScan& scan,
                                                                 LineClassifier* classifier,
                                                                 HeaderFormat format,
                                                                 std::string_view line, Name& name,
                                                                 LineHints hints) {
  bool area = format == HeaderFormat::AreaKeyword;
  PlainLine plain;
  if (isPlain(scan, line, plain)) {
    if (hints.plainLinesHoldNoKeyword) return classifyPlainWithoutKeyword(plain, name, hints);
    bool holds = area ? holdsAreaKeyword(scan, plain) : holdsAcceptedKeyword(scan, plain);
    if (!holds) {
      // The read pass's usual line, which begins with its first token, without a call.
      if (hints.plainFileNamesUnused && plain.length != 0 && !isTokenDelimiter(plain.text[0])) {
        name.clear();
        return FileLine;
      }
      return classifyPlainWithoutKeyword(plain, name, hints);
    }
    if (classifier != nullptr) ++classifier->plainKeywordLines;
  }
  return area ? classifyAreaKeywordAfterPlain(scan, line, name)
              : classifyDirectoryKeywordAfterPlain(scan, line, name);
}

}  // namespace

LineKind classifyColonForm(const WideScan& scan, std::string_view line, Name& name,
                           LineHints hints) {
  PlainLine plain;
  if (isPlain(scan, line, plain)) {
    // A plain line that is no header is named by its first token.
    if (hints.plainLinesHoldNoKeyword) return classifyPlainWithoutKeyword(plain, name, hints);
    // Without a colon the second token is no lone ":".
    if (std::memchr(plain.text, ':', plain.length) == nullptr) {
      return classifyPlainWithoutKeyword(plain, name, hints);
    }
    const char* end = plain.text + plain.length;
    Token first = firstTokenWide(plain.text, end);
    name.clear();
    if (!first) return Blank;
    Token second = firstTokenWide(first.text + first.length, end);
    bool header = second.length == 1 && second.text[0] == ':';
    if (header || !hints.plainFileNamesUnused) {
      size_t length = first.length > kMaxNameLength ? kMaxNameLength : first.length;
      copyUpper(name.text, first.text, length, end);
      name.length = static_cast<uint8_t>(length);
    }
    return header ? DirectoryHeader : FileLine;
  }
  WorkingCopy work;
  if (auto kind = classifyCommon(line, name, work)) return *kind;
  if (isNewDirectoryMarker(work)) return NewDirectoryMarker;
  if (classifyByFirstToken(work, name) == Blank) return Blank;
  return hasColonAsSecondToken(work.text, work.end()) ? DirectoryHeader : FileLine;
}

LineKind classifyAreaKeyword(const WideScan& scan, std::string_view line, Name& name,
                             LineHints hints) {
  return classifyKeyworded(scan, nullptr, HeaderFormat::AreaKeyword, line, name, hints);
}

namespace {

LineKind classifyAreaKeywordAfterPlain(const WideScan& scan, std::string_view line, Name& name) {
  WorkingCopy work;
  if (auto kind = classifyCommon(line, name, work)) return *kind;
  if (isNewDirectoryMarker(work)) return NewDirectoryMarker;
  if (Token following = tokenAfterArea(scan, work)) {
    setName(name, following);
    return DirectoryHeader;
  }
  return classifyByFirstToken(work, name);
}

}  // namespace

// The suffix is looked for only after the prefix: it is the text that follows the name, so a
// copy of it inside the prefix does not end a name that has not begun.
// A plain line (see PlainLine) is no directive and carries no marker; when it does not begin
// with the prefix it is no header either, and the first-token rule names it.
LineKind classifyUserPattern(const WideScan& scan, const HeaderPattern& pattern,
                             std::string_view line, Name& name, LineHints hints) {
  PlainLine plain;
  if (isPlain(scan, line, plain)) {
    if (hints.plainLinesHoldNoKeyword) return classifyPlainWithoutKeyword(plain, name, hints);
    size_t prefixLength = patternLength(pattern.prefixLength);
    if (prefixLength != 0 && (plain.length < prefixLength ||
                              toUpperAscii(plain.text[0]) != toUpperAscii(pattern.prefixText[0]) ||
                              !equalsIgnoringCase(plain.text, pattern.prefixText, prefixLength))) {
      return classifyPlainWithoutKeyword(plain, name, hints);
    }
  }
  WorkingCopy work;
  if (auto kind = classifyCommon(line, name, work)) return *kind;
  if (isNewDirectoryMarker(work)) return NewDirectoryMarker;
  size_t prefixLength = patternLength(pattern.prefixLength);
  size_t suffixLength = patternLength(pattern.suffixLength);
  if (holdsAt(work, work.text, pattern.prefixText, prefixLength)) {
    const char* start = work.text + prefixLength;
    if (suffixLength == 0) {
      setName(name, start, static_cast<size_t>(work.end() - start));
      return DirectoryHeader;
    }
    for (const char* at = start; at < work.end(); ++at) {
      if (holdsAt(work, at, pattern.suffixText, suffixLength)) {
        setName(name, start, static_cast<size_t>(at - start));
        return DirectoryHeader;
      }
    }
  }
  return classifyByFirstToken(work, name);
}

LineKind classifyListing(const ListingMarks& marks, std::string_view line, Name& name) {
  ListingEntry entry;
  LineKind kind = classifyListingLine(line, marks, entry);
  if (entry.name.empty()) {
    name.clear();
  } else {
    name.refer(entry.name);
  }
  return kind;
}

size_t marksBeforeNewFileMarkerSlowly(std::string_view line) {
  constexpr size_t kMostMarks = 10;
  if (line.empty() || line[0] == '#') return 0;
  size_t star = line.substr(0, kMostMarks + 1).find('*');
  if (star == std::string_view::npos || star == 0) return 0;
  for (size_t i = 0; i < star; ++i) {
    if (isTokenDelimiter(line[i])) return 0;
  }
  return beginsWithNewFileMarker(line.substr(star)) ? star : 0;
}

std::string_view markerFirst(std::string& text, std::string_view line, size_t marks) {
  constexpr size_t kMarkerLength = sizeof kNewFileMarker - 1;
  text.assign(line.substr(marks, kMarkerLength));
  text.append(line.substr(0, marks));
  text.append(line.substr(marks + kMarkerLength));
  return text;
}

}  // namespace korven
