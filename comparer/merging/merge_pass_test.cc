/*
 * Checks the stages of a merge over in-memory files, from copying one header block up to merging
 * two whole indexes. The four suites share one pattern: a case struct holds the input, the options
 * and the expected result, a test body runs the code on a fresh MergeFixture, and a table supplies
 * the cases. Three stages are called directly, with their lines, count or length given by the
 * case. The last suite gets them from the real passes, in the order mergeIndexes depends on: read
 * both tables, compare them, then merge. Where output is checked, finish() has to come first, as
 * it closes the files.
 */
#include "comparer/merging/merge_pass.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comparer/merging/deleted_files.h"
#include "comparer/merging/directory_comparison.h"
#include "comparer/merging/merge_fixture.h"
#include "comparer/merging/older_directory.h"

namespace korven {
namespace {

struct HeaderBlockCase {
  // Becomes the test's name through the lambda at the end of the table, so it must be unique there
  // and hold only letters, digits or underscores, or gtest rejects it.
  const char* name;
  std::string file;
  // Counts bytes of the input, line ends included, whatever the output's line ends are. In CrLf it
  // is 13 for "Directory a\r\n", 7 for "Title\r\n" and 2 for the blank line, 22 together.
  uint32_t length;
  bool bare;             // the output's line ends
  std::string copied;    // what the output gets
  std::string nextLine;  // what the input reads next
};

class CopyHeaderBlock : public testing::TestWithParam<HeaderBlockCase> {};

// The block is copied as the reader's buffer holds it: read whole, and a few bytes a read, so
// that it crosses the buffer's end anywhere.
TEST_P(CopyHeaderBlock, ReproducesTheBlockLineForLine) {
  const HeaderBlockCase& c = GetParam();
  // With small reads a carriage return and its line feed can arrive in different peeks. The result
  // must stay the same, because copyHeaderBlock drops the one, ends the line at the other, and
  // keeps lineOpen from peek to peek.
  for (size_t readSize : {size_t{4096}, size_t{1}, size_t{2}, size_t{5}}) {
    SCOPED_TRACE(readSize);
    auto f = std::make_unique<MergeFixture>();
    f->disk.files["in"] = c.file;
    f->disk.readSize = readSize;
    auto input = std::make_unique<InputFile>(f->disk, widestScan());
    ASSERT_TRUE(input->open("in"));
    // Replaces the bare line feeds that the fixture's constructor chose, so it has to come before
    // anything is written.
    f->newIndex.useBareLineFeeds(c.bare);
    copyHeaderBlock(f->newIndex, *input, c.length);
    f->finish();
    EXPECT_EQ(f->disk.files["new"], c.copied);
    std::string_view next;
    // Shows that the copy consumed exactly the block, no byte more or less. The return value is
    // not looked at: where the input is used up, the case expects an empty line.
    input->readLine(next);
    EXPECT_EQ(next, c.nextLine);
  }
}

// 11 characters and 150 more make 161, so a block of 162 bytes takes in the line feed, and one of
// 140 stops inside the line.
const std::string kLongHeader = "Directory /" + std::string(150, 'x');

// A line end is added only if text is still open when the input ends. "Directory a" with length 11
// gains one, while "Directory a\n" with length 400 runs out after 12 bytes with its line already
// closed and gains none. In StrayCarriageReturnDropped the 15 bytes hold three carriage returns,
// which vanish wherever they stand, and one line feed, which ends the only line.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyHeaderBlock,
    testing::Values(
        HeaderBlockCase{"CrLf", "Directory a\r\nTitle\r\n\r\nx.zip\r\n", 22, false,
                        "Directory a\r\nTitle\r\n\r\n", "x.zip"},
        HeaderBlockCase{"CrLfToBareLineFeeds", "Directory a\r\n\r\nx.zip\r\n", 15, true,
                        "Directory a\n\n", "x.zip"},
        HeaderBlockCase{"LineFeedsToCrLf", "Directory a\n\nx.zip\n", 13, false,
                        "Directory a\r\n\r\n", "x.zip"},
        HeaderBlockCase{"LastLineWithoutLineEnd", "Directory a", 11, true, "Directory a\n", ""},
        HeaderBlockCase{"BlankLastLineWithoutLineEnd", "Directory a\n  ", 14, true,
                        "Directory a\n  \n", ""},
        HeaderBlockCase{"StrayCarriageReturnDropped", "Dir\rectory a\r\r\nx\n", 15, true,
                        "Directory a\n", "x"},
        HeaderBlockCase{"LongHeaderKeptWhole", kLongHeader + "\nx\n", 162, true, kLongHeader + "\n",
                        "x"},
        HeaderBlockCase{"EndOfFileFirst", "Directory a\n", 400, true, "Directory a\n", ""},
        // Only the end of the input gets a line end the file did not have: a block that stops
        // inside a line (which whole lines never make) ends there.
        HeaderBlockCase{"StopsInsideALineWithoutALineEnd", kLongHeader + "\nx\n", 140, true,
                        kLongHeader.substr(0, 140), kLongHeader.substr(140)},
        HeaderBlockCase{"EmptyBlock", "Directory a\n", 0, true, "", "Directory a"},
        // A Ctrl-Z ends the input, inside the block too.
        HeaderBlockCase{"CtrlZAfterALine",
                        "Directory a\n\x1a"
                        "b\n",
                        15, true, "Directory a\n", ""},
        HeaderBlockCase{"CtrlZInsideALine", "Direc\x1atory a\n", 13, false, "Direc\r\n", ""}),
    [](const testing::TestParamInfo<HeaderBlockCase>& info) { return info.param.name; });

struct LoadCase {
  const char* name;
  std::string file;
  // The lines to read from the file, not the lines kept: blank, continuation and comment block
  // lines count too. The first case reads 5 lines and keeps 3.
  uint16_t lineCount;
  std::vector<std::string> loaded;
  // The character that marks a continuation line at its start. With 0 there is none, and "\tmore"
  // is kept like a file line.
  uint16_t continuation = '\t';
};

class LoadOlderDirectory : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadOlderDirectory, KeepsTheLinesThatCanNameAFile) {
  const LoadCase& c = GetParam();
  auto f = std::make_unique<MergeFixture>();
  f->options.ContinuationCharacter = c.continuation;
  f->disk.files["old"] = c.file;
  auto input = std::make_unique<InputFile>(f->disk, widestScan());
  ASSERT_TRUE(input->open("old"));
  uint16_t count = loadOlderDirectory(f->context, *input, c.lineCount);
  // nonEmpty skips empty lines, so an empty line kept by mistake would show only in this count.
  ASSERT_EQ(count, c.loaded.size());
  EXPECT_EQ(MergeFixture::nonEmpty(f->olderLines, count), c.loaded);
}

// In DropsCommentBlocksAndCountsTheirLines the first block takes 4 lines, a.zip is the 5th, the
// second block takes 4 more and b.zip is the 10th, so c.zip is never loaded. A line of spaces is
// kept here, and writeDeletedFiles leaves it out later. When the file ends early, the result is
// smaller than the count asked for, so callers must go on with the returned number. The 70000
// characters are more than a 16-bit length could hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoadOlderDirectory,
    testing::Values(
        LoadCase{"DropsEmptyAndContinuationLines",
                 "a.zip 1\n\n\tmore\n   \nb.zip 2\n",
                 5,
                 {"a.zip 1", "   ", "b.zip 2"}},
        LoadCase{"KeepsContinuationLinesWithoutTheCharacter",
                 "a.zip 1\n\tmore\n",
                 2,
                 {"a.zip 1", "\tmore"},
                 0},
        LoadCase{"DropsCommentBlocksAndCountsTheirLines",
                 "#COMMENT\nx.zip\n\n#ENDCOMMENT\na.zip\n#COMMENT NOCOPY\n"
                 "** Deleted\ny.zip\n#ENDCOMMENT\nb.zip\nc.zip\n",
                 10,
                 {"a.zip", "b.zip"}},
        LoadCase{"RemovesTheNewPrefix", "**NEW** a.zip 1\n", 1, {"a.zip 1"}},
        LoadCase{"StopsAfterTheCount", "a.zip\nb.zip\nDirectory next\n", 2, {"a.zip", "b.zip"}},
        LoadCase{"EndOfFileBeforeTheCount", "a.zip", 3, {"a.zip"}},
        LoadCase{"LongLinesKeptWhole",
                 std::string(140, 'z') + "\n**NEW** " + std::string(70000, 'w') + "\n",
                 2,
                 {std::string(140, 'z'), std::string(70000, 'w')}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

struct DeletedFilesCase {
  const char* name;
  std::vector<std::string> older;  // loaded lines; an empty one was matched
  uint16_t flags;
  std::string index;
  std::string log;
  // The lines expected in the list, which is also how much deletedFiles must grow. Option F keeps
  // the list out of the index but changes neither the log nor this number.
  uint32_t listed;
};

class DeletedFiles : public testing::TestWithParam<DeletedFilesCase> {};

TEST_P(DeletedFiles, ListsTheUnmatchedFileLines) {
  const DeletedFilesCase& c = GetParam();
  auto f = std::make_unique<MergeFixture>();
  f->options.flags = c.flags;
  // Starts above zero to show that the count is added to and not set: two listed files make 6.
  f->counters.deletedFiles = 4;
  // The block is filled without loadOlderDirectory, so comment blocks and **NEW** prefixes, which
  // loading would remove, reach writeDeletedFiles and it has to deal with them itself.
  MergeFixture::fill(f->olderLines, c.older);
  writeDeletedFiles(f->context, static_cast<uint16_t>(c.older.size()));
  f->finish();
  EXPECT_EQ(f->disk.files["new"], c.index);
  EXPECT_EQ(f->disk.files["log"], c.log);
  EXPECT_EQ(f->counters.deletedFiles, 4 + c.listed);
}

// PUB is the currentDirectoryName that the fixture sets.
const std::string kDeletedHere = "** Deleted or replaced files from directory PUB\n";

// In the index the list is wrapped in a #COMMENT NOCOPY block, which loadOlderDirectory skips when
// that index later serves as the older one. The log gets the heading and the lines without the
// wrapping. If no line is left to list, neither output gets even the heading.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeletedFiles,
    testing::Values(DeletedFilesCase{"MatchedAndBlankLinesLeftOut",
                                     {"@A.ZIP 1", "", "   ", "C.ZIP 3", ""},
                                     0,
                                     "#COMMENT NOCOPY\n" + kDeletedHere +
                                         "@A.ZIP 1\nC.ZIP 3\n#ENDCOMMENT\n\n",
                                     kDeletedHere + "@A.ZIP 1\nC.ZIP 3\n\n",
                                     2},
                    DeletedFilesCase{"OptionFOnlyInTheLog",
                                     {"A.ZIP 1", "", "C.ZIP 3"},
                                     suppressNotFound,
                                     "",
                                     kDeletedHere + "A.ZIP 1\nC.ZIP 3\n\n",
                                     2},
                    DeletedFilesCase{"CommentBlockLinesNotListed",
                                     {"#COMMENT", "X.ZIP", "#ENDCOMMENT", "Y.ZIP"},
                                     0,
                                     "#COMMENT NOCOPY\n" + kDeletedHere + "Y.ZIP\n#ENDCOMMENT\n\n",
                                     kDeletedHere + "Y.ZIP\n\n",
                                     1},
                    DeletedFilesCase{"LinesThatNameNoFileNotListed",
                                     {"-----", "@^", "**NEW**   ", "@" + std::string(200, '-')},
                                     0,
                                     "",
                                     "",
                                     0},
                    DeletedFilesCase{"LongLineListedWhole",
                                     {"**NEW** A.ZIP " + std::string(300, 'd')},
                                     0,
                                     "#COMMENT NOCOPY\n" + kDeletedHere + "A.ZIP " +
                                         std::string(300, 'd') + "\n#ENDCOMMENT\n\n",
                                     kDeletedHere + "A.ZIP " + std::string(300, 'd') + "\n\n",
                                     1},
                    DeletedFilesCase{"AllMatched", {"", ""}, 0, "", "", 0}),
    [](const testing::TestParamInfo<DeletedFilesCase>& info) { return info.param.name; });

struct MergeCase {
  const char* name;
  std::string older;
  std::string newer;
  std::string index;
  std::string log;
  // In the tables' braces the first number is the new directories and the fourth the deleted
  // files.
  MergeCounters counters;
  // How many lines after a header belong to its header block, whatever they look like.
  int16_t headerSkipLines = 0;
  uint16_t flags = 0;
};

class MergeIndexes : public testing::TestWithParam<MergeCase> {};

// Both read passes, the comparison and the merge, on indexes whose first line is a header.
TEST_P(MergeIndexes, WritesTheNewerDirectoriesInOrder) {
  const MergeCase& c = GetParam();
  auto f = std::make_unique<MergeFixture>();
  // The options must be set before the tables are read, since the title lines decide where a
  // header block ends and which lines can be headers.
  f->options.headerSkipLines = c.headerSkipLines;
  f->options.flags = c.flags;
  f->disk.files["old"] = c.older;
  f->disk.files["newer"] = c.newer;
  auto older = std::make_unique<InputFile>(f->disk, widestScan());
  auto newer = std::make_unique<InputFile>(f->disk, widestScan());
  ASSERT_TRUE(older->open("old"));
  ASSERT_TRUE(newer->open("newer"));
  ASSERT_EQ(readDirectoryTable(f->reading, *older, f->olderTable), 0);
  ASSERT_EQ(readDirectoryTable(f->reading, *newer, f->newerTable), 0);
  older->clearState();
  newer->clearState();
  // Both directions have to be compared, since mergeIndexes needs the newer records' notFound
  // flags and match indexes, and the deleted directories are found among the older ones. The sum
  // makes both calls run, where || would skip the second after a nonzero first.
  if (compareDirectoryLists(f->olderTable, f->newerTable) +
          compareDirectoryLists(f->newerTable, f->olderTable) !=
      0) {
    // Comes before the merge because the list of deleted directories stands at the head of both
    // the new index and the log.
    writeDeletedDirectories(f->context);
  }
  EXPECT_EQ(mergeIndexes(f->context, *older, *newer), 0);
  f->finish();
  EXPECT_EQ(f->disk.files["new"], c.index);
  EXPECT_EQ(f->disk.files["log"], c.log);
  EXPECT_EQ(f->counters.newDirectories, c.counters.newDirectories);
  EXPECT_EQ(f->counters.deletedDirectories, c.counters.deletedDirectories);
  EXPECT_EQ(f->counters.newFiles, c.counters.newFiles);
  EXPECT_EQ(f->counters.deletedFiles, c.counters.deletedFiles);
  EXPECT_EQ(f->disk.output, "");  // no progress names on a plain console
}

// In DuplicatedNewerDirectoriesEachSeeTheWholeOlderOne the older directory is loaded afresh for
// each newer one. The first matches x.zip, takes over its "@" and lists y.zip as deleted; the
// second does the reverse, so deletedFiles is 2 although both files still exist. In
// TitleLinesOfANewDirectoryCopiedAsTheyStand one title line follows each header, so "#COMMENT"
// opens no block and "Directory z" is no header, which leaves 2 new directories and not 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeIndexes,
    testing::Values(
        MergeCase{"NewDirectoryLastRunsToTheEnd",
                  "Directory a\nx.zip\n",
                  "Directory a\nx.zip\nDirectory b\n**NEW** y.zip\n\tmore\n",
                  "Directory a\nx.zip\n** NEW DIRECTORY **\nDirectory b\ny.zip\n\tmore\n",
                  "** NEW DIRECTORY **\nDirectory b\ny.zip\n\tmore\n",
                  {1, 0, 0, 0}},
        MergeCase{"StaleMarkersDropped",
                  "Directory a\nx.zip\n",
                  "** NEW DIRECTORY **\nDirectory a\nx.zip\n** NEW DIRECTORY **\nDirectory b\n"
                  "y.zip",
                  "Directory a\nx.zip\n** NEW DIRECTORY **\nDirectory b\ny.zip\n",
                  "** NEW DIRECTORY **\nDirectory b\ny.zip\n",
                  {1, 0, 0, 0}},
        MergeCase{"OptionNLeavesTheMarkerInTheLogOnly",
                  "Directory a\n",
                  "Directory b\ny.zip\nDirectory a\n",
                  "Directory b\ny.zip\nDirectory a\n",
                  "** NEW DIRECTORY **\nDirectory b\ny.zip\n",
                  {1, 0, 0, 0},
                  0,
                  suppressNewMarks},
        MergeCase{"TitleLinesOfANewDirectoryCopiedAsTheyStand",
                  "Directory a\nT\n",
                  "Directory b\n#COMMENT\nx.zip\nDirectory a\nT\nDirectory c\nDirectory z\n"
                  "y.zip\n",
                  "** NEW DIRECTORY **\nDirectory b\n#COMMENT\nx.zip\nDirectory a\nT\n"
                  "** NEW DIRECTORY **\nDirectory c\nDirectory z\ny.zip\n",
                  "** NEW DIRECTORY **\nDirectory b\n#COMMENT\nx.zip\n"
                  "** NEW DIRECTORY **\nDirectory c\nDirectory z\ny.zip\n",
                  {2, 0, 0, 0},
                  1},
        MergeCase{"EmptyLinesPartThenDeletedFiles",
                  "Directory a\n@x.zip 1\n\tmore\n#COMMENT\nz.zip\n#ENDCOMMENT\n",
                  "Directory a\n\n",
                  "Directory a\n\n#COMMENT NOCOPY\n"
                  "** Deleted or replaced files from directory A\n@x.zip 1\n#ENDCOMMENT\n\n",
                  "** Deleted or replaced files from directory A\n@x.zip 1\n\n",
                  {0, 0, 0, 1}},
        MergeCase{"DuplicatedNewerDirectoriesEachSeeTheWholeOlderOne",
                  "Directory a\n@x.zip 1\n%y.zip 2\n",
                  "Directory a\nx.zip 3\nDirectory a\ny.zip 4\n",
                  "Directory a\n@x.zip 3\n#COMMENT NOCOPY\n"
                  "** Deleted or replaced files from directory A\n%y.zip 2\n#ENDCOMMENT\n\n"
                  "Directory a\n%y.zip 4\n#COMMENT NOCOPY\n"
                  "** Deleted or replaced files from directory A\n@x.zip 1\n#ENDCOMMENT\n\n",
                  "** Deleted or replaced files from directory A\n%y.zip 2\n\n"
                  "** Deleted or replaced files from directory A\n@x.zip 1\n\n",
                  {0, 0, 0, 2}},
        MergeCase{"MovedAndDeletedDirectories",
                  "Directory a\n@x.zip 1\nDirectory gone\ng.zip\nDirectory b\n^y.zip 2\n",
                  "Directory b\ny.zip 2\nnew.zip 5\nDirectory a\nx.zip 1\n",
                  "#COMMENT NOCOPY\n** Deleted directories:\n  GONE\n#ENDCOMMENT\n\n"
                  "Directory b\n^y.zip 2\n**NEW** new.zip 5\nDirectory a\n@x.zip 1\n",
                  "** Deleted directories:\n  GONE\n\n"
                  "** New files in directory B\nnew.zip 5\n\n",
                  {0, 1, 1, 0}}),
    [](const testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korven
