/*
 * Runs the two prologue readers, the search for the first directory and the reading of a fixed
 * count of lines, over an index held in memory. Each case gives the index text and checks both the
 * returned position or error and the exact bytes copied to the output. Both checks matter, since
 * lines read before an error have already been written.
 */
#include "comparer/reading/prologue.h"

#include <gtest/gtest.h>

#include <string>

#include "comparer/reading/reading_fixture.h"

namespace korven {
namespace {

struct PrologueCase {
  const char* name;
  std::string index;
  int topOfFile;  // 0: search for the first header
  // The byte offset where reading stopped: the start of the line that ended the search, or the end
  // of the counted lines. A negative value is a ReaderError.
  int64_t result;
  // The whole output, also for a failing case: a nested comment still leaves the first "#COMMENT"
  // line here.
  std::string copied;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in place of its
// contents.
void PrintTo(const PrologueCase& c, std::ostream* os) {
  *os << c.name;
}

class Prologue : public testing::TestWithParam<PrologueCase> {};

TEST_P(Prologue, CopiesUpToTheFirstDirectory) {
  const PrologueCase& c = GetParam();
  ReadingFixture fixture;
  fixture.disk.files["index"] = c.index;
  InputFile input(fixture.disk, widestScan());
  ASSERT_TRUE(input.open("index"));
  OutputFile out(fixture.disk);
  ASSERT_TRUE(out.create("out"));
  // Without this, endLine() would write "\r\n" and no expected text would match.
  out.useBareLineFeeds(true);
  int64_t result = c.topOfFile == 0 ? copyToNextHeader(fixture.reading, input, &out)
                                    : readTopOfFile(fixture.reading, input, &out, c.topOfFile);
  EXPECT_EQ(result, c.result);
  // Written text stays in the buffer until it is flushed, so the file must be closed before its
  // contents are compared.
  out.close();
  EXPECT_EQ(fixture.disk.files["out"], c.copied);
}

// Longer than the 129 characters that classification looks at, so a copy cut to that length would
// show.
const std::string kLong(140, 'x');

// Positions count bytes, line feeds and dropped lines included. In NoCopyBlockIsOneTopOfFileLine
// the block takes 16 + 6 + 12 = 34 bytes yet counts as one line, and "next\n" as the second ends
// at 39.
INSTANTIATE_TEST_SUITE_P(
    Cases, Prologue,
    testing::Values(
        PrologueCase{"HeaderFirst", "Directory a\nx\n", 0, 0, ""},
        PrologueCase{
            "HeaderInsideACommentIsCopied",
            "Index of files\n\n#COMMENT\nDirectory of uploads\n#ENDCOMMENT\nDirectory /pub\n", 0,
            58, "Index of files\n\n#COMMENT\nDirectory of uploads\n#ENDCOMMENT\n"},
        PrologueCase{"NoCopyBlockDropped", "#COMMENT NOCOPY\na\nb\n#ENDCOMMENT\nDirectory a\n", 0,
                     32, ""},
        PrologueCase{"MarkerEndsThePrologue", "title\n** NEW DIRECTORY **\nDirectory a\n", 0, 6,
                     "title\n"},
        PrologueCase{"NewFileMarkerRemovedWhenSearching", "**NEW** notes.txt\nDirectory a\n", 0, 18,
                     "notes.txt\n"},
        PrologueCase{"NewFileMarkerKeptOnTopOfFileLines", "**NEW** notes.txt\nDirectory a\n", 1, 18,
                     "**NEW** notes.txt\n"},
        PrologueCase{"LongLineKeptWhole", kLong + "\nDirectory a\n", 0, 141, kLong + "\n"},
        // Only the first 129 characters can make a header.
        PrologueCase{"HeaderPastTheRuledPartIsNoHeader",
                     std::string(129, ' ') + "Directory a\nDirectory b\n", 0, 141,
                     std::string(129, ' ') + "Directory a\n"},
        PrologueCase{"LongTopOfFileLineKeptWhole", kLong + "\nx\n", 1, 141, kLong + "\n"},
        PrologueCase{"VeryLongLineWithMarker",
                     "**NEW** " + std::string(70000, 'y') + "\nDirectory a\n", 0, 70009,
                     std::string(70000, 'y') + "\n"},
        PrologueCase{"NoDirectories", "just text\n", 0, -1, "just text\n"},
        PrologueCase{"UnclosedNoCopyBlockWhileSearching", "#COMMENT NOCOPY\nDirectory a\n", 0, -1,
                     ""},
        PrologueCase{"EndCommentFirst", "#ENDCOMMENT\nDirectory a\n", 0, -6, ""},
        PrologueCase{"NestedComment", "#COMMENT\n#COMMENT\n", 0, -4, "#COMMENT\n"},
        PrologueCase{"CommentNotClosed", "#COMMENT\nx\n", 0, -5, "#COMMENT\nx\n"},
        PrologueCase{"NoCopyBlockIsOneTopOfFileLine",
                     "#COMMENT NOCOPY\n1\n2\n3\n#ENDCOMMENT\nnext\nlast\n", 2, 39, "next\n"},
        PrologueCase{"TopOfFileEndsInsideAComment", "#COMMENT\ntext\n#ENDCOMMENT\n", 2, -5,
                     "#COMMENT\ntext\n"},
        PrologueCase{"TopOfFileRunsOut", "one\n", 2, -1, "one\n"},
        PrologueCase{"TopOfFileEndsWithAnUnclosedNoCopyBlock", "a\n#COMMENT NOCOPY\nb\n", 2, 20,
                     "a\n"},
        PrologueCase{"TopOfFileLinesAreNotClassified", "Directory a\nDirectory b\n", 1, 12,
                     "Directory a\n"}),
    [](const testing::TestParamInfo<PrologueCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korven
