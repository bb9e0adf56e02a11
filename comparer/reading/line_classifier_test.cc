/*
 * Checks the classifier against hand-written lines: for a given format and line, which kind, name,
 * remaining line and active format must come out. Most tests hold a table of cases that
 * expectCases runs one by one through classify, each on a fresh classifier, so the order within a
 * table has no effect. The test of the first header instead sends its steps through one
 * classifier, where order is the point, since auto-detection stops at the first header it
 * recognises. The last test calls the classify functions directly, without classifyLine in front
 * of them.
 */
#include "comparer/reading/line_classifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace korven {
namespace {

using Format = HeaderFormat;

// A text that may hold NULs: the whole literal but its terminator.
template <size_t N>
std::string nul(const char (&text)[N]) {
  // The length is passed because a constructor given the pointer alone would stop at the first
  // NUL. N counts the terminator too: for "\0" it is 2, and the result is a string of one NUL.
  return std::string(text, N - 1);
}

// Two different halves, so that a cut name shows which part was kept: of 60 characters the first
// 50 stay, which are all 30 of the first letter and 20 of the second, in capitals as in kName50.
const std::string kLong60 = std::string(30, 'a') + std::string(30, 'b');
const std::string kName50 = std::string(30, 'A') + std::string(20, 'B');

// One line and what must come of it. The classifier starts under before and must stand at after
// once the line is classified; the two differ only where auto-detection has recognised a header.
struct Case {
  std::string line;
  Format before;
  LineKind kind;
  std::string name;
  Format after;
  std::optional<std::string> lineAfter = std::nullopt;  // none: the line is unchanged
};

// Holds copies, not views: the line that classifyLine leaves may view the classifier's rebuilt
// text, which the next line with marks before its marker overwrites, and the Name is local to
// classify().
struct Outcome {
  LineKind kind;
  std::string name;
  std::string line;
  Format format;
};

// Runs one line the way a reader of an index would, and gathers all that the call may change. The
// classifier is the caller's, so a format fixed here stays in force for the caller's next line.
Outcome classify(LineClassifier& classifier, const std::string& text) {
  std::string_view line = text;
  Name name;
  // Filled to its full length, so that a classifier which forgets to clear or end the name fails
  // the cases that expect an empty or a shorter one.
  name.assign(std::string(kMaxNameLength, 'X'));  // a name left from an earlier line
  LineKind kind = classifyLine(classifier, line, name);
  return {kind, std::string(name.view()), std::string(line), classifier.active};
}

// The pattern is handed to every classifier but matters only under UserPattern, so tables for the
// built-in formats leave it at its empty default.
void expectCases(const Case* begin, const Case* end, const HeaderPattern& pattern = {}) {
  for (const Case* c = begin; c != end; ++c) {
    // A new classifier for each case: with a shared one, the first header under AutoDetect would
    // fix the format for the cases after it.
    LineClassifier classifier{widestScan(), c->before, pattern};
    Outcome got = classify(classifier, c->line);
    // The format appears in a failure message as its place in HeaderFormat, counted from 0:
    // AutoDetect is 0 and UserPattern is 4.
    SCOPED_TRACE('"' + c->line + "\" under format " + std::to_string(static_cast<int>(c->before)));
    EXPECT_EQ(got.kind, c->kind);
    EXPECT_EQ(got.name, c->name);
    // No value and an empty text mean different things here: without a value the whole line must
    // be left as it was, while "" demands that nothing remains, as after "**NEW** " alone.
    EXPECT_EQ(got.line, c->lineAfter.value_or(c->line));
    EXPECT_EQ(got.format, c->after);
  }
}

// Takes the table's length from its type, so cases can be added or removed without a count to keep
// in step.
template <size_t N>
void expectCases(const Case (&cases)[N], const HeaderPattern& pattern = {}) {
  expectCases(cases, cases + N, pattern);
}

// Either text may be empty, which leaves that side out of the pattern. Each must fit its array of
// 69 bytes with the terminator, so 68 characters at most. The lengths are set along with the texts
// because the classifier goes by them: a prefixLength of 0 means no prefix, whatever the text
// holds.
HeaderPattern makePattern(const char* prefix, const char* suffix) {
  HeaderPattern pattern;
  std::strcpy(pattern.prefixText, prefix);
  pattern.prefixLength = static_cast<int16_t>(std::strlen(prefix));
  std::strcpy(pattern.suffixText, suffix);
  pattern.suffixLength = static_cast<int16_t>(std::strlen(suffix));
  return pattern;
}

// Listing is not among them: under it a name is kept whole and in its own case, so the
// expectations shared by these formats would not hold.
constexpr Format kAllFormats[] = {Format::AutoDetect, Format::DirectoryKeyword, Format::ColonForm,
                                  Format::AreaKeyword, Format::UserPattern};

// Directives and markers are decided before any header test. Many of the lines therefore hold a
// keyword or a colon that would make a header of them under one format or another, if the order
// were turned round.
TEST(LineClassifier, DirectivesMarkersAndEmptyLinesUnderEveryFormat) {
  // With a suffix alone, any ":" in a plain line makes a header under UserPattern, which gives
  // that format too something to be wrongly tempted by, as in "**NeW** games : x:".
  const HeaderPattern pattern = makePattern("", ":");
  // The same format stands before and after in every case, so under AutoDetect this also proves
  // that none of these lines fixes the format, not even "**NEW** Directory /pub".
  for (Format format : kAllFormats) {
    const Case cases[] = {
        {"#COMMENT Directory /pub", format, CommentStart, "", format},
        {"#comment nocopy games :", format, NoCopyCommentStart, "", format},
        {"#ENDCOMMENT area: x", format, CommentEnd, "", format},
        {"** NEW DIRECTORY **", format, NewDirectoryMarker, "", format},
        {"** new directory ** (added): Area: x", format, NewDirectoryMarker, "", format},
        {"", format, Blank, "", format},
        {" \t\v\f\r\n ", format, Blank, "", format},
        {"**new** readme.txt 1024", format, FileLine, "README.TXT", format, "readme.txt 1024"},
        {"**NEW** Directory /pub", format, FileLine, "DIRECTORY", format, "Directory /pub"},
        {"**NeW** games : x:", format, FileLine, "GAMES", format, "games : x:"},
        {"**NEW** File area: 12", format, FileLine, "FILE", format, "File area: 12"},
        {"**NEW** ** NEW DIRECTORY **", format, FileLine, "**", format, "** NEW DIRECTORY **"},
        {"**NEW** #COMMENT", format, FileLine, "#COMMENT", format, "#COMMENT"},
        {"**NEW** \t@^Get.Zip\tMore", format, FileLine, "@^GET.ZIP", format, "\t@^Get.Zip\tMore"},
        {"**NEW** " + kLong60 + " 1", format, FileLine, kName50, format, kLong60 + " 1"},
        {"**NEW** " + std::string(121, 'z'), format, FileLine, std::string(50, 'Z'), format,
         std::string(121, 'z')},
        // Nothing but separators after the marker: still a marked file line, with no name.
        {"**NEW** ", format, FileLine, "", format, ""},
        {"**NEW** \t  ", format, FileLine, "", format, "\t  "},
    };
    expectCases(cases, pattern);
  }
}

// Marks typed in front of the marker count as the line's: the marker goes, the line is a file
// line named by its first token with the marks, and no header test is made on it.
TEST(LineClassifier, MarksInFrontOfTheNewFileMarkerUnderEveryFormat) {
  // The marker is moved to the front and then taken off: "@**NEW** STARS.ZIP" becomes "**NEW**
  // @STARS.ZIP" and, without its first 8 characters, "@STARS.ZIP". Ten marks put the marker's
  // first '*' at index 10, the last place looked at; eleven put it at index 11, and the line stays
  // as it is.
  const HeaderPattern pattern = makePattern("", ":");
  for (Format format : kAllFormats) {
    const Case cases[] = {
        {"@**NEW** STARS.ZIP 31337", format, FileLine, "@STARS.ZIP", format, "@STARS.ZIP 31337"},
        {"^-**new** Directory /pub", format, FileLine, "^-DIRECTORY", format, "^-Directory /pub"},
        {"%**NEW** games : x:", format, FileLine, "%GAMES", format, "%games : x:"},
        {"1234567890**NEW** A.ZIP", format, FileLine, "1234567890A.ZIP", format, "1234567890A.ZIP"},
        {"@**NEW** " + std::string(140, 'z'), format, FileLine, "@" + std::string(49, 'Z'), format,
         "@" + std::string(140, 'z')},
        {"@**NEW** ", format, FileLine, "@", format, "@"},
        // Not marks: eleven characters, a separator or a '*' among them, a '#' first, or no
        // blank after the marker.
        {"12345678901**NEW** A.ZIP", format, FileLine, "12345678901**NEW**", format},
        {"a b**NEW** A.ZIP", format, FileLine, "A", format},
        {"@*x**NEW** A.ZIP", format, FileLine, "@*X**NEW**", format},
        {"@**NEW**A.ZIP 1", format, FileLine, "@**NEW**A.ZIP", format},
    };
    expectCases(cases, pattern);
  }
  LineClassifier classifier{widestScan(), Format::AutoDetect};
  // A '#' cannot be the first mark, so the line must come back untouched. Were it taken as one,
  // the marker would be cut out and "#x#COMMENT" would remain.
  Outcome directive = classify(classifier, "#x**NEW** #COMMENT");
  EXPECT_EQ(directive.line, "#x**NEW** #COMMENT");
}

// Lines that fit two formats pin down which wins: the directory keyword comes before "AREA:", and
// that before the lone colon. A "." or "/" ahead of the directory keyword rules it out, so
// "x.Directory games Area: util" falls to the area format and "/pub/directory :" to the colon
// form.
TEST(LineClassifier, AutoDetectRecognisesTheBuiltInFormats) {
  const Format A = Format::AutoDetect;
  const Case cases[] = {
      {"Directory /pub/msdos/games", A, DirectoryHeader, "/PUB/MSDOS/GAMES",
       Format::DirectoryKeyword},
      {"  directory x/y.z 5 files", A, DirectoryHeader, "X/Y.Z", Format::DirectoryKeyword},
      {"Subdirectory games", A, DirectoryHeader, "GAMES", Format::DirectoryKeyword},
      {"Directory: games", A, DirectoryHeader, ":", Format::DirectoryKeyword},
      {"Directory :", A, DirectoryHeader, ":", Format::DirectoryKeyword},
      {"Directory games Area: util", A, DirectoryHeader, "GAMES", Format::DirectoryKeyword},
      {"#Directory games", A, DirectoryHeader, "GAMES", Format::DirectoryKeyword},
      {"Directory " + kLong60, A, DirectoryHeader, kName50, Format::DirectoryKeyword},
      // A leading blank hides the marker, and the keyword in it then makes a header.
      {" ** NEW DIRECTORY **", A, DirectoryHeader, "**", Format::DirectoryKeyword},
      {"File area: 12 Utilities", A, DirectoryHeader, "12", Format::AreaKeyword},
      {"FILEAREA:games", A, DirectoryHeader, "GAMES", Format::AreaKeyword},
      {"Area: games :", A, DirectoryHeader, "GAMES", Format::AreaKeyword},
      {"x.Directory games Area: util", A, DirectoryHeader, "UTIL", Format::AreaKeyword},
      {"Directory Area: util", A, DirectoryHeader, "AREA:", Format::DirectoryKeyword},
      {"subdirectory area:\tutil", A, DirectoryHeader, "AREA:", Format::DirectoryKeyword},
      {"games :", A, DirectoryHeader, "GAMES", Format::ColonForm},
      {"\tgames\t:\tfiles", A, DirectoryHeader, "GAMES", Format::ColonForm},
      {"/pub/directory :", A, DirectoryHeader, "/PUB/DIRECTORY", Format::ColonForm},
      {"Area : games", A, DirectoryHeader, "AREA", Format::ColonForm},  // no "AREA:"
      {"\xA0games :", A, DirectoryHeader, "\xA0GAMES", Format::ColonForm},
  };
  expectCases(cases);
}

// Near misses of each format, after which the classifier must still be detecting. A keyword with
// no name after it is not enough, a ":" counts for the colon form only as a whole second token,
// and a new-file marker needs its blank and must begin the line.
TEST(LineClassifier, AutoDetectLeavesOtherLinesAsFileLines) {
  const Format A = Format::AutoDetect;
  // The literals with \x01 are split in two because a hex escape takes in every hex digit that
  // follows: joined, "\x01b" would be the one character 0x1B.
  const Case cases[] = {
      {"readme.txt 2048 Directory listing", A, FileLine, "README.TXT", A},
      {"pub/new directory x", A, FileLine, "PUB/NEW", A},
      {"/Directory x", A, FileLine, "/DIRECTORY", A},
      {"Directory", A, FileLine, "DIRECTORY", A},
      {"Directory \t ", A, FileLine, "DIRECTORY", A},
      {"** NEW DIRECTORY", A, FileLine, "**", A},
      {"Area:", A, FileLine, "AREA:", A},
      {"Area: \t", A, FileLine, "AREA:", A},
      {"games: stuff", A, FileLine, "GAMES:", A},
      {"games :x", A, FileLine, "GAMES", A},
      {"games ::", A, FileLine, "GAMES", A},
      {"games", A, FileLine, "GAMES", A},
      {"**NEW**readme.txt", A, FileLine, "**NEW**README.TXT", A},
      {" **NEW** readme.txt", A, FileLine, "**NEW**", A},
      {"@^readme.txt 10 Text", A, FileLine, "@^README.TXT", A},
      {"\tcontinued description", A, FileLine, "CONTINUED", A},
      {"# games", A, FileLine, "#", A},
      {kLong60 + " 1", A, FileLine, kName50, A},
      {std::string(129, 'q'), A, FileLine, std::string(50, 'Q'), A},
      // Only the six separators split, and only a to z are folded.
      {"\v\f\rx.zip", A, FileLine, "X.ZIP", A},
      {"a\x01"
       "b.zip 1",
       A, FileLine,
       "A\x01"
       "B.ZIP",
       A},
      {"caf\xE9.txt \xE9t\xE9", A, FileLine, "CAF\xE9.TXT", A},
      {"games\xA0: x", A, FileLine, "GAMES\xA0:", A},
  };
  expectCases(cases);
}

// Once the format is fixed, a keyword with no name after it gives Blank, where auto-detection
// takes the same line for a file line. The forms of the other formats, such as "games :", no
// longer make headers.
TEST(LineClassifier, DirectoryKeywordFormat) {
  const Format D = Format::DirectoryKeyword;
  const Case cases[] = {
      {"Directory /pub/msdos/games", D, DirectoryHeader, "/PUB/MSDOS/GAMES", D},
      {"SUBDIRECTORY games", D, DirectoryHeader, "GAMES", D},
      {"Directory: games", D, DirectoryHeader, ":", D},
      {"Directory", D, Blank, "", D},
      {"Subdirectory \t", D, Blank, "", D},
      {"readme.txt 2048 Directory listing", D, FileLine, "README.TXT", D},
      {"pub/new directory x", D, FileLine, "PUB/NEW", D},
      {"games :", D, FileLine, "GAMES", D},
      {"File area: 12 Utilities", D, FileLine, "FILE", D},
      {" ** NEW DIRECTORY **", D, DirectoryHeader, "**", D},
  };
  expectCases(cases);
}

// The header test looks at the second token alone. In "games: stuff" the colon belongs to the
// first token and the second is "stuff", so it is a file line; what follows a lone colon is
// ignored.
TEST(LineClassifier, ColonFormFormat) {
  const Format C = Format::ColonForm;
  const Case cases[] = {
      {"games :", C, DirectoryHeader, "GAMES", C},
      {" games  :  12 files", C, DirectoryHeader, "GAMES", C},
      {kLong60 + " :", C, DirectoryHeader, kName50, C},
      {"games: stuff", C, FileLine, "GAMES:", C},
      {"games", C, FileLine, "GAMES", C},
      {"Directory /pub", C, FileLine, "DIRECTORY", C},
      {"File area: 12", C, FileLine, "FILE", C},
      {" ** NEW DIRECTORY **", C, FileLine, "**", C},
  };
  expectCases(cases);
}

// Unlike the directory keyword, "AREA:" counts even after a "." or "/", as in "x.y/z Area: util".
// With no name behind it the line is a file line, not Blank.
TEST(LineClassifier, AreaKeywordFormat) {
  const Format R = Format::AreaKeyword;
  const Case cases[] = {
      {"File area: 12 Utilities", R, DirectoryHeader, "12", R},
      {"FILEAREA:games", R, DirectoryHeader, "GAMES", R},
      {"x.y/z Area: util", R, DirectoryHeader, "UTIL", R},
      {"Area:", R, FileLine, "AREA:", R},
      {"Area : games", R, FileLine, "AREA", R},
      {"Directory /pub", R, FileLine, "DIRECTORY", R},
      {"games :", R, FileLine, "GAMES", R},
  };
  expectCases(cases);
}

// The name is what lies between the prefix and the first suffix after it, blanks included. In
// "AREA Games: 5 files" the prefix takes indexes 0 to 4 and the colon stands at 10, which leaves
// the five characters "GAMES". Nothing between the two still makes a header, with an empty name.
TEST(LineClassifier, UserPatternWithPrefixAndSuffix) {
  const Format U = Format::UserPattern;
  const Case cases[] = {
      {"AREA Games: 5 files", U, DirectoryHeader, "GAMES", U},
      {"area games:", U, DirectoryHeader, "GAMES", U},
      {"Area : x", U, DirectoryHeader, "", U},
      {"Area my games:x:y", U, DirectoryHeader, "MY GAMES", U},
      {"Area " + kLong60 + ":", U, DirectoryHeader, kName50, U},
      {"Areas: x", U, FileLine, "AREAS:", U},
      {"Area games", U, FileLine, "AREA", U},    // no suffix
      {"Area\tgames:", U, FileLine, "AREA", U},  // separators in the prefix match exactly
      {" Area games:", U, FileLine, "AREA", U},
      {"Are", U, FileLine, "ARE", U},
      {"Directory /pub", U, FileLine, "DIRECTORY", U},
      {"games :", U, FileLine, "GAMES", U},
  };
  expectCases(cases, makePattern("Area ", ":"));
}

// Without a suffix the name runs on to the end of the line, up to the 50 characters a name keeps,
// and is not trimmed: the second blank of "Dir  my files" and the tab after "DIR games" stay in
// it.
TEST(LineClassifier, UserPatternWithPrefixOnly) {
  const Format U = Format::UserPattern;
  const Case cases[] = {
      {"Dir  my files", U, DirectoryHeader, " MY FILES", U},
      {"DIR games\t", U, DirectoryHeader, "GAMES\t", U},
      {"dir ", U, DirectoryHeader, "", U},
      {"Dir " + kLong60, U, DirectoryHeader, kName50, U},
      {"Dir", U, FileLine, "DIR", U},
      {"Directory x", U, FileLine, "DIRECTORY", U},
  };
  expectCases(cases, makePattern("Dir ", ""));
}

// Without a prefix the name starts at the line's first character, leading blanks included.
// Directives and markers still go first, but only as whole words: "#COMMENT x: y" starts a
// comment, while "#COMMENT: x" has the token "#COMMENT:", which is no directive, and so becomes a
// header.
TEST(LineClassifier, UserPatternWithSuffixOnly) {
  const Format U = Format::UserPattern;
  const Case cases[] = {
      {"games: x", U, DirectoryHeader, "GAMES", U},
      {"a:b:c", U, DirectoryHeader, "A", U},
      {": x", U, DirectoryHeader, "", U},
      {"  my games :", U, DirectoryHeader, "  MY GAMES ", U},
      {"no colon here", U, FileLine, "NO", U},
      {"#COMMENT x: y", U, CommentStart, "", U},
      {"#COMMENT: x", U, DirectoryHeader, "#COMMENT", U},
      {"** NEW DIRECTORY **: x", U, NewDirectoryMarker, "", U},
      {"**NEW** a:b", U, FileLine, "A:B", U, "a:b"},
  };
  expectCases(cases, makePattern("", ":"));
}

TEST(LineClassifier, UserPatternSuffixIgnoresCase) {
  const Format U = Format::UserPattern;
  const Case cases[] = {
      {"[games FILES] 3", U, DirectoryHeader, "GAMES", U},
      {"[games] 3", U, FileLine, "[GAMES]", U},
  };
  // The suffix begins with a blank, so it is matched as text and not token by token: in "[games
  // FILES] 3" it starts at index 6, and the name is indexes 1 to 5.
  expectCases(cases, makePattern("[", " files]"));
}

// The suffix is looked for after the prefix only, so a copy of it inside the prefix does not
// count.
TEST(LineClassifier, UserPatternSuffixIsSoughtAfterThePrefix) {
  const Format U = Format::UserPattern;
  // The prefix is 6 characters long, so the search starts at index 6. The first line has a second
  // colon at 11; the other has only the prefix's own, at 4.
  const Case colonCases[] = {
      {"Area: games: 3 files", U, DirectoryHeader, "GAMES", U},
      {"Area: games", U, FileLine, "AREA:", U},
  };
  expectCases(colonCases, makePattern("Area: ", ":"));
  // The prefix takes indexes 0 and 1. In "ABBC" the suffix starts at 2, right behind it, and the
  // name is empty; in "ABC" it would have to start at 1, inside the prefix, so there is no header.
  const Case overlapCases[] = {
      {"ABBC", U, DirectoryHeader, "", U},
      {"ABxBC", U, DirectoryHeader, "X", U},
      {"ABC", U, FileLine, "ABC", U},
  };
  expectCases(overlapCases, makePattern("AB", "BC"));
}

// Lines of any length: the rules read the first 129 characters, the rest changes nothing; a NUL
// is a character of a token, and of a name, like any other.
TEST(LineClassifier, RulesReadTheFirst129CharactersOfAnyLine) {
  const Format A = Format::AutoDetect;
  const Format D = Format::DirectoryKeyword;
  const std::string blanks129(129, ' ');
  // Leaves room for four more characters below the limit: of "abcdefgh" the name gets "ABCD".
  const std::string pad125(125, ' ');
  // Lengths are chosen to end at the limit or just past it. "#COMMENT" with 115 blanks and
  // "NOCOPY" makes 8 + 115 + 6 = 129, so the word counts; with 121 blanks it begins at the 130th
  // character and is not seen. A new-file marker uses up 8 of the 129, so 121 blanks after it
  // leave no name, yet the rest of the line is handed back whole.
  const Case cases[] = {
      {blanks129 + "Directory a", A, Blank, "", A},
      {blanks129 + "x.zip", D, Blank, "", D},
      {pad125 + "abcdefgh", A, FileLine, "ABCD", A},
      {std::string(120, ' ') + "Directory abcdefgh", A, FileLine, "DIRECTORY", A},
      {"Directory a " + std::string(200, '.'), A, DirectoryHeader, "A", D},
      {"x.zip " + std::string(123, ' ') + "Directory a", D, FileLine, "X.ZIP", D},
      {"#COMMENT" + std::string(121, ' ') + "NOCOPY", A, CommentStart, "", A},
      {"#COMMENT" + std::string(115, ' ') + "NOCOPY", A, NoCopyCommentStart, "", A},
      {"#ENDCOMMENT " + std::string(70000, 'e'), A, CommentEnd, "", A},
      {"**NEW** " + std::string(300, 'z'), A, FileLine, std::string(50, 'Z'), A,
       std::string(300, 'z')},
      {"**NEW** " + std::string(121, ' ') + "x.zip", A, FileLine, "", A,
       std::string(121, ' ') + "x.zip"},
      {std::string(128, ' ') + "games :", A, FileLine, "G", A},
      {nul("#COMMENT\0NOCOPY"), A, FileLine, nul("#COMMENT\0NOCOPY"), A},
      {nul("#COMMENT \0NOCOPY"), A, CommentStart, "", A},
      {nul("#\0ENDCOMMENT"), D, FileLine, nul("#\0ENDCOMMENT"), D},
      {nul("#ENDCOMMENT\0"), D, FileLine, nul("#ENDCOMMENT\0"), D},
      {nul("\0a.zip 12"), D, FileLine, nul("\0A.ZIP"), D},
      {nul("a\0b.zip 12"), A, FileLine, nul("A\0B.ZIP"), A},
      {nul("**NEW** \0x"), D, FileLine, nul("\0X"), D, nul("\0x")},
      {nul("Directory /pub\0old"), A, DirectoryHeader, nul("/PUB\0OLD"), D},
      {nul("Directory \0"), D, DirectoryHeader, nul("\0"), D},
      {nul("area: \0b"), Format::AreaKeyword, DirectoryHeader, nul("\0B"), Format::AreaKeyword},
      {nul("\0games :"), A, DirectoryHeader, nul("\0GAMES"), Format::ColonForm},
      {nul("\0") + std::string(60, 'n'), D, FileLine, nul("\0") + std::string(49, 'N'), D},
  };
  expectCases(cases);
}

// Only the first header that auto-detection recognises chooses the format; nothing changes it
// afterwards.
TEST(LineClassifier, FirstHeaderFixesTheFormatForGood) {
  // The line is a plain C string here, so steps cannot hold a NUL, and the remaining line is not
  // compared.
  struct Step {
    const char* line;
    LineKind kind;
    const char* name;
    Format after;
  };
  // The order carries the meaning. "**NEW** games :" must not fix the format, because of its
  // marker, while the same text without it does; "Directory /pub", which would have been a header
  // as long as detection ran, is then a file line.
  const Step steps[] = {
      {"Index of the site, see readme.txt", FileLine, "INDEX", Format::AutoDetect},
      {"#COMMENT", CommentStart, "", Format::AutoDetect},
      {"** NEW DIRECTORY **", NewDirectoryMarker, "", Format::AutoDetect},
      {"**NEW** games :", FileLine, "GAMES", Format::AutoDetect},
      {"games :", DirectoryHeader, "GAMES", Format::ColonForm},
      {"Directory /pub", FileLine, "DIRECTORY", Format::ColonForm},
      {"File area: 12", FileLine, "FILE", Format::ColonForm},
      {"** NEW DIRECTORY **", NewDirectoryMarker, "", Format::ColonForm},
      {"util :", DirectoryHeader, "UTIL", Format::ColonForm},
  };
  // One classifier for all steps, made outside the loop and with the default format, AutoDetect.
  LineClassifier classifier{widestScan()};
  for (const Step& step : steps) {
    Outcome got = classify(classifier, step.line);
    SCOPED_TRACE(step.line);
    EXPECT_EQ(got.kind, step.kind);
    EXPECT_EQ(got.name, step.name);
    EXPECT_EQ(got.format, step.after);
  }
}

// The classify functions themselves, as the active classifier calls them.
TEST(LineClassifier, FunctionsAgreeWithTheDispatch) {
  Name name;
  name.assign("old");
  LineClassifier classifier{widestScan()};
  // Only this function is given the classifier itself, since it has to record the format it finds.
  // The others below get just the scan, so they work by their own rules whatever format is active.
  EXPECT_EQ(classifyAutoDetect(classifier, "Directory /pub", name), DirectoryHeader);
  EXPECT_EQ(name.view(), "/PUB");
  EXPECT_EQ(classifier.active, Format::DirectoryKeyword);

  // The name still holds "/PUB" from the call before, so the empty view below shows that a Blank
  // result clears it.
  EXPECT_EQ(classifyDirectoryKeyword(classifier.scan, "Directory", name), Blank);
  EXPECT_EQ(name.view(), "");
  EXPECT_EQ(classifyColonForm(classifier.scan, "games :", name), DirectoryHeader);
  EXPECT_EQ(name.view(), "GAMES");
  EXPECT_EQ(classifyAreaKeyword(classifier.scan, "area:x", name), DirectoryHeader);
  EXPECT_EQ(name.view(), "X");
  // Everything after the prefix is the name, so it holds a blank, where the token-based formats
  // above would have stopped at "A".
  EXPECT_EQ(classifyUserPattern(classifier.scan, makePattern("dir ", ""), "Dir a b", name),
            DirectoryHeader);
  EXPECT_EQ(name.view(), "A B");
}

}  // namespace
}  // namespace korven
