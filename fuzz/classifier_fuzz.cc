// Every classifier on any line, of any length: names are at most 50 characters and hold no
// lower-case ASCII letter, the line (NUL bytes and all) changes only by losing one "**NEW** " at
// its start or after the marks typed in front of it, such a line reads as the line with the
// marker first, what lies past the first 129 characters changes nothing, and a comment
// directive, found as the rules on tokens and case say, decides the kind before anything else.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "comparer/reading/line_classifier.h"
#include "comparer/reading/markup.h"

using namespace korven;

namespace {

// The formats of header lines; a listing's classifier has a target of its own.
constexpr HeaderFormat kFormats[] = {HeaderFormat::AutoDetect, HeaderFormat::DirectoryKeyword,
                                     HeaderFormat::ColonForm, HeaderFormat::AreaKeyword,
                                     HeaderFormat::UserPattern};

// The first bytes choose the active format and, for the user's format, the pattern.
size_t setUp(LineClassifier& classifier, const uint8_t* data, size_t size) {
  if (size < 3) return size;
  classifier.active = kFormats[data[0] % std::size(kFormats)];
  size_t prefix = data[1] % 12;
  size_t suffix = data[2] % 6;
  size_t used = 3;
  if (classifier.active == HeaderFormat::UserPattern) {
    if (prefix + suffix == 0) prefix = 1;
    if (used + prefix + suffix > size) return size;
    std::memcpy(classifier.pattern.prefixText, data + used, prefix);
    classifier.pattern.prefixLength = static_cast<int16_t>(prefix);
    std::memcpy(classifier.pattern.suffixText, data + used + prefix, suffix);
    classifier.pattern.suffixLength = static_cast<int16_t>(suffix);
    used += prefix + suffix;
  }
  return used;
}

// The directive rules told once more, on whole tokens split by the six delimiters.
// Only the first 129 characters count; a NUL is a character of a token like any other.
LineKind expectedDirective(const std::string& whole) {
  std::string line = whole.substr(0, 129);
  if (line.empty() || line[0] != '#') return Blank;
  std::vector<std::string> tokens;
  std::string token;
  for (size_t i = 1; i <= line.size(); ++i) {
    if (i == line.size() || isTokenDelimiter(line[i])) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += toUpperAscii(line[i]);
    }
  }
  if (tokens.empty()) return Blank;
  if (tokens[0] == "COMMENT") {
    return tokens.size() > 1 && tokens[1] == "NOCOPY" ? NoCopyCommentStart : CommentStart;
  }
  return tokens[0] == "ENDCOMMENT" ? CommentEnd : Blank;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LineClassifier classifier{widestScan()};
  size_t used = setUp(classifier, data, size);
  const std::string text(reinterpret_cast<const char*>(data) + used, size - used);
  HeaderFormat format = classifier.active;
  LineKind directive = matchCommentDirective(text);
  if (directive != expectedDirective(text)) abort();
  Name name;
  name.assign(std::string(kMaxNameLength, 'x'));
  std::string_view line = text;
  LineKind kind = classifyLine(classifier, line, name);
  // Marks in front of the marker: the line as the classifiers read it has the marker first.
  std::string scratch;
  size_t marks = marksBeforeNewFileMarker(text);
  const std::string asRead = marks != 0 ? std::string(markerFirst(scratch, text, marks)) : text;

  if (name.length > kMaxNameLength) abort();
  for (char c : name.view()) {
    if (c >= 'a' && c <= 'z') abort();
  }
  if (kind != FileLine && kind != DirectoryHeader && !name.empty()) abort();
  if (directive != Blank && kind != directive) abort();
  bool marked = asRead.size() >= 8 && equalsIgnoringCase(asRead.data(), kNewFileMarker, 8);
  if (line != (marked ? std::string_view(asRead).substr(8) : std::string_view(asRead))) abort();
  // Only the detecting classifier hands over, and only to a built-in format, on a header.
  if (classifier.active != format &&
      (format != HeaderFormat::AutoDetect || kind != DirectoryHeader ||
       classifier.active == HeaderFormat::UserPattern)) {
    abort();
  }
  // The plain scans take no shortcut: the same kind, name and format. A caller's hints change
  // nothing it looks at: without the names of plain file lines, only those names; and where the
  // line counted as no keyword line, the same with the keyword search left out.
  LineClassifier reference{scanOfWidth(ScanWidth::Plain), format, classifier.pattern};
  Name referenceName;
  if (reference(asRead, referenceName) != kind || referenceName.view() != name.view() ||
      reference.active != classifier.active) {
    abort();
  }
  LineClassifier counted{classifier.scan, format, classifier.pattern};
  Name unused;
  counted(asRead, unused);
  bool keywordLine = counted.plainKeywordLines != 0;
  for (LineHints hints :
       {LineHints{.plainFileNamesUnused = true}, LineHints{.plainLinesHoldNoKeyword = true},
        LineHints{.plainFileNamesUnused = true, .plainLinesHoldNoKeyword = true}}) {
    if (hints.plainLinesHoldNoKeyword && keywordLine) continue;
    LineClassifier hinted{classifier.scan, format, classifier.pattern};
    Name hintedName;
    hintedName.assign(std::string(kMaxNameLength, 'x'));
    if (hinted(asRead, hintedName, hints) != kind || hinted.active != classifier.active) abort();
    bool nameUnused = hints.plainFileNamesUnused && kind == FileLine && hintedName.empty();
    if (!nameUnused && hintedName.view() != name.view()) abort();
    // The same through classifyLine, which tells the usual plain line itself.
    LineClassifier usual{classifier.scan, format, classifier.pattern};
    hintedName.assign(std::string(kMaxNameLength, 'x'));
    std::string_view hintedLine = text;
    if (classifyLine(usual, hintedLine, hintedName, hints) != kind || hintedLine != line ||
        usual.active != classifier.active) {
      abort();
    }
    nameUnused = hints.plainFileNamesUnused && kind == FileLine && hintedName.empty();
    if (!nameUnused && hintedName.view() != name.view()) abort();
  }
  // The same line cut after its first 129 characters reads the same.
  if (text.size() > kRuleLength) {
    LineClassifier again{classifier.scan, format, classifier.pattern};
    Name cutName;
    std::string_view cut = std::string_view(text).substr(0, kRuleLength);
    if (classifyLine(again, cut, cutName) != kind || cutName.view() != name.view() ||
        again.active != classifier.active) {
      abort();
    }
  }
  return 0;
}
