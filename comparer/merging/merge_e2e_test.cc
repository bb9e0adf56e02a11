// Whole comparisons through the program: small index pairs, their options, and every byte of
// the new index, the log and the console that a run leaves.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/run_program.h"

namespace {

using namespace std::string_literals;

// The figures a run should print, filled by position, so the order here is the order inside the
// braces: {3, 4, 2, 1, 1, 0, 0} means 3 older and 4 newer directories, 2 differences, 1 new and 1
// deleted directory, and no new or deleted files. report and logFile both read them, which holds
// the console and the log to one set of figures.
struct Counts {
  int olderDirectories;
  int newerDirectories;
  // Shown on the console but not in the log. In the cases here it equals newDirectories plus
  // deletedDirectories; a directory that has only moved, or that stands twice in the newer index,
  // adds nothing.
  int differences;
  int newDirectories;
  int deletedDirectories;
  // Counts lines inside directories that both indexes have. The files of a new or a deleted
  // directory add nothing here or to deletedFiles.
  int newFiles;
  int deletedFiles;
};

// Opens the console output of successful and failed runs alike, so report and the IndexError test
// both put it first.
const std::string kBanner = "\nKORVEN FTP-index analyzer program, version 2.1\n\n";
// What the new index begins with unless /D is given. The one merge case without /D expects it
// ahead of the newer index's own prologue. It is a NOCOPY comment block, so a later run that reads
// this index drops it instead of copying it on.
const std::string kLegend =
    "#COMMENT NOCOPY\nSpecial file indicators:\n  @   get next time\n"
    "  %   get some time in the future\n  ^   already downloaded\n"
    "  ^-  downloaded and deleted (some of these may be marked as ^)\n"
    "  ?   unknown/undecided (possibly download)\n#ENDCOMMENT\n\n";

// Only exactly 1 takes the singular; 0 takes the plural, as in "0 new files". The words bring
// their own leading blank.
std::string count(int n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

// Zero has a wording of its own and must be caught before count, which would give "0 differences".
std::string differences(int n) {
  if (n == 0) return "no differences encountered.\n";
  return count(n, " difference", " differences") + " encountered.\n";
}

// The console of a successful run on old, new, out and log.
std::string report(const Counts& c) {
  // The program shows the file names in capitals although it is given them in lower case. They are
  // fixed in this text, so it fits only runs on exactly those four names.
  return kBanner + "Performing pass 1 (read pass):\nOLD: done.\nNEW: done.\n" +
         "Comparing directory lists ... " + differences(c.differences) +
         "Performing pass 2 (read/write pass):\ndone.\n\n"
         "New index written to file OUT\nLog written to file LOG\n" +
         count(c.olderDirectories, " directory", " directories") + " in OLD, " +
         count(c.newerDirectories, " directory", " directories") + " in NEW\n(" +
         count(c.newDirectories, " new directory", " new directories") + ", " +
         count(c.deletedDirectories, " directory", " directories") + " not found)\n" +
         count(c.newFiles, " new file", " new files") + ", " +
         count(c.deletedFiles, " file", " files") + " not found\n";
}

// The whole log with bare line feeds: the fixed heading, then the body a case gives, then either
// the summary or the line that says nothing changed.
std::string logFile(const std::string& body, const Counts& c) {
  std::string log = "KORVEN Log File\nInput files: OLD, NEW\nNew index file: OUT\n\n" + body;
  // Only these four counters decide. A matched file whose text differs is no change: in
  // ContinuationLinesPassThrough both the number after x.zip and the line below it differ, yet the
  // log ends in "No changes found!".
  if (c.newDirectories + c.deletedDirectories + c.newFiles + c.deletedFiles == 0) {
    return log + "No changes found!\n";
  }
  // The leading line feed leaves a blank line above the summary, as a body ends its own last line.
  return log + "\n** Summary **\n   New directories: " + std::to_string(c.newDirectories) +
         "\n   Deleted directories: " + std::to_string(c.deletedDirectories) +
         "\n   New files: " + std::to_string(c.newFiles) +
         "\n   Deleted files: " + std::to_string(c.deletedFiles) + "\n";
}

// The outputs take the line ends of the newer index: CR LF unless its first one is bare.
std::string inStyleOf(const std::string& newer, const std::string& text) {
  // The first line end decides for the whole text. "Directory a\n\r\n" gives bare line feeds
  // throughout, although its second line ends in CR LF, and an index without any line end, such as
  // kLongHeader alone, falls through to CR LF.
  size_t lineFeed = newer.find('\n');
  // Position 0 has to be tested first: there is no character before it, and lineFeed - 1 would
  // wrap round to a huge index.
  if (lineFeed != std::string::npos && (lineFeed == 0 || newer[lineFeed - 1] != '\r')) {
    return text;
  }
  std::string crlf;
  // Each line feed gains a carriage return whatever stands before it, so text must come with bare
  // line feeds or its carriage returns would double.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

// Runs the program on the given input files and hands back its exit status, its console output and
// the files it leaves. Both parameters are taken by value and then moved into the run, so a caller
// that passes its own variables still has them for the checks that follow.
harness::ProgramResult korven(std::vector<std::string> args,
                              std::map<std::string, std::string> files) {
  harness::ProgramRun run;
  run.args = std::move(args);
  run.files = std::move(files);
  return harness::runProgram(KORVEN_BINARY, run);
}

// A map is walked in key order, so the names come out sorted and two lists compare directly. A
// list written by hand must be sorted as well: "new" before "old".
std::vector<std::string> names(const std::map<std::string, std::string>& files) {
  std::vector<std::string> result;
  for (const auto& entry : files) result.push_back(entry.first);
  return result;
}

// One comparison and everything it should leave behind. The fields are filled by position, and the
// expected texts are written with bare line feeds whatever the inputs use.
struct MergeRunCase {
  // Becomes part of the test's name, so GoogleTest needs it to be unique within its suite and free
  // of blanks and punctuation.
  const char* name;
  std::vector<std::string> options;
  std::string older;
  std::string newer;
  std::string index;  // with bare line feeds; the run writes the newer index's style
  // Only what stands between the log's heading and its closing part, both of which logFile adds.
  // It is empty when neither a directory nor a file is new or gone.
  std::string logBody;
  Counts counts;
  // Files needed beside the two indexes, such as a format file that an option names with @. The
  // default lets the other cases leave it out.
  std::map<std::string, std::string> extraFiles = {};
};

class MergeRun : public testing::TestWithParam<MergeRunCase> {};

// Console, index and log are all checked as whole texts, the two outputs after conversion to the
// newer index's line ends. The checks are EXPECT and not ASSERT, so one run shows all its
// mismatches together.
TEST_P(MergeRun, WritesTheNewIndexAndTheLog) {
  const MergeRunCase& c = GetParam();
  std::vector<std::string> args = c.options;
  // The options come first, then the four names in the order the program takes them: older index,
  // newer index, new index, log.
  args.insert(args.end(), {"old", "new", "out", "log"});
  std::map<std::string, std::string> files = c.extraFiles;
  files["old"] = c.older;
  files["new"] = c.newer;
  // files is copied into the call, because the list of names further down is built from it.
  harness::ProgramResult result = korven(args, files);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, report(c.counts));
  EXPECT_EQ(result.files["out"], inStyleOf(c.newer, c.index));
  EXPECT_EQ(result.files["log"], inStyleOf(c.newer, logFile(c.logBody, c.counts)));
  // Indexing a map adds a missing key, so these two statements put the outputs among the expected
  // names. The run may then leave the inputs, out and log, and a temporary file left lying about
  // fails the comparison.
  files["out"];
  files["log"];
  EXPECT_EQ(names(result.files), names(files));
  // The inputs must come through byte for byte, line ends included.
  EXPECT_EQ(result.files["old"], c.older);
  EXPECT_EQ(result.files["new"], c.newer);
}

// Heads the list of files gone from a directory whose header says a: the program gives the name in
// capitals. The index and the log use the same words, but the index wraps the list in a NOCOPY
// comment block.
const std::string kDeletedInA = "** Deleted or replaced files from directory A\n";
// Belongs to the log alone; the index puts **NEW** in front of each new line instead.
const std::string kNewInA = "** New files in directory A\n";

// Directories match by name, whatever their case or position. In the first case /pub/a meets
// /PUB/A, and /pub/b, standing twice in the newer index, takes the older ^ both times and counts
// as no difference. A dash and an underscore stay different here, so dos-util is deleted and
// dos_util is new. The deleted list goes after the newer prologue and before the first directory.
// A last line without a line end gains one in the new index, and a matched header that ends the
// file still gets its list of deleted files.
INSTANTIATE_TEST_SUITE_P(
    Directories, MergeRun,
    testing::Values(
        MergeRunCase{"NewDeletedMovedAndDuplicated",
                     {"/D"},
                     "Index of the old archive\nDirectory /pub/a\n@a1.zip 1\n"
                     "Directory /pub/gone\ng.zip 2\nDirectory /pub/b\n^b1.zip 3\n",
                     "Index of the archive\nDirectory /pub/b\nb1.zip 3\nDirectory /PUB/A\n"
                     "a1.zip 1\nDirectory /pub/new\nn.zip 4\nDirectory /pub/b\nb1.zip 5\n",
                     "Index of the archive\n"
                     "#COMMENT NOCOPY\n** Deleted directories:\n  /PUB/GONE\n#ENDCOMMENT\n\n"
                     "Directory /pub/b\n^b1.zip 3\nDirectory /PUB/A\n@a1.zip 1\n"
                     "** NEW DIRECTORY **\nDirectory /pub/new\nn.zip 4\n"
                     "Directory /pub/b\n^b1.zip 5\n",
                     "** Deleted directories:\n  /PUB/GONE\n\n"
                     "** NEW DIRECTORY **\nDirectory /pub/new\nn.zip 4\n",
                     {3, 4, 2, 1, 1, 0, 0}},
        MergeRunCase{"DashIsNoUnderscoreInDirectoryNames",
                     {"/D"},
                     "Directory dos-util\n@a.zip\n",
                     "Directory dos_util\na.zip\n",
                     "#COMMENT NOCOPY\n** Deleted directories:\n  DOS-UTIL\n#ENDCOMMENT\n\n"
                     "** NEW DIRECTORY **\nDirectory dos_util\na.zip\n",
                     "** Deleted directories:\n  DOS-UTIL\n\n"
                     "** NEW DIRECTORY **\nDirectory dos_util\na.zip\n",
                     {1, 1, 2, 1, 1, 0, 0}},
        MergeRunCase{"LegendPrologueAndDeletedDirectoriesInThatOrder",
                     {},
                     "Directory a\nx.zip\nDirectory gone\n",
                     "Title\r\n\r\nDirectory a\r\n\r\nx.zip\r\n",
                     kLegend + "Title\n\n" +
                         "#COMMENT NOCOPY\n** Deleted directories:\n  GONE\n#ENDCOMMENT\n\n"
                         "Directory a\n\nx.zip\n",
                     "** Deleted directories:\n  GONE\n\n",
                     {2, 1, 1, 0, 1, 0, 0}},
        MergeRunCase{"BareLineFeedsOfTheNewerIndex",
                     {"/D"},
                     "Directory a\r\n@x.zip\r\n^y.zip\r\n",
                     "Directory a\n\r\n  \r\nx.zip\r\ny.zip\n",
                     "Directory a\n\n  \n@x.zip\n^y.zip\n",
                     "",
                     {1, 1, 0, 0, 0, 0, 0}},
        MergeRunCase{"NewDirectoryLastWithoutLineEnd",
                     {"/D"},
                     "Directory a\nx.zip\n",
                     "Directory a\nx.zip\nDirectory b\nz.zip",
                     "Directory a\nx.zip\n** NEW DIRECTORY **\nDirectory b\nz.zip\n",
                     "** NEW DIRECTORY **\nDirectory b\nz.zip\n",
                     {1, 2, 1, 1, 0, 0, 0}},
        MergeRunCase{"MatchedHeaderLastWithoutLineEnd",
                     {"/D"},
                     "Directory a\nx.zip\n",
                     "Directory b\nDirectory a",
                     "** NEW DIRECTORY **\nDirectory b\nDirectory a\n#COMMENT NOCOPY\n" +
                         kDeletedInA + "x.zip\n#ENDCOMMENT\n\n",
                     "** NEW DIRECTORY **\nDirectory b\n" + kDeletedInA + "x.zip\n\n",
                     {1, 2, 1, 1, 0, 0, 1}}),
    [](const testing::TestParamInfo<MergeRunCase>& info) { return info.param.name; });

// Only the name decides a match: BAR.ZIP with 801 instead of 800 is not new, and MY_TOOL.ZIP meets
// my-tool.zip, as file names take dash and underscore for the same. The older marks replace the
// newer ones, at most two of them: @%^BAZ.ZIP leaves @%baz.zip, and ?QUX.ZIP becomes @QUX.ZIP, or
// @?QUX.ZIP with /B. /Cxy makes x and y the marks, so @ then belongs to the name @bar.zip. Lines
// inside comment blocks name no files, but an old **NEW** is taken off them too.
INSTANTIATE_TEST_SUITE_P(
    Files, MergeRun,
    testing::Values(
        MergeRunCase{
            "NewDeletedAndReplaced",
            {"/D"},
            "Directory /pub/games\r\n@CHESS21.ZIP 48213 Chess\r\n^TETRIX.ZIP 20110 Blocks\r\n"
            "\tNeeds a 286\r\n#COMMENT\r\nTETRIX.ZIP is shareware\r\n#ENDCOMMENT\r\n"
            "UNDEL.ZIP 9120 Undelete\r\n",
            "Directory /pub/games\r\nCHESS22.ZIP 49990 Chess\r\nTETRIX.ZIP 20110 Blocks\r\n"
            "\tNeeds a 286\r\n#COMMENT\r\n**NEW** TETRIX.ZIP is shareware\r\n#ENDCOMMENT\r\n"
            "STARS.ZIP 31337 Shooter\r\n",
            "Directory /pub/games\n**NEW** CHESS22.ZIP 49990 Chess\n^TETRIX.ZIP 20110 Blocks\n"
            "\tNeeds a 286\n#COMMENT\nTETRIX.ZIP is shareware\n#ENDCOMMENT\n"
            "**NEW** STARS.ZIP 31337 Shooter\n#COMMENT NOCOPY\n"
            "** Deleted or replaced files from directory /PUB/GAMES\n@CHESS21.ZIP 48213 Chess\n"
            "UNDEL.ZIP 9120 Undelete\n#ENDCOMMENT\n\n",
            "** New files in directory /PUB/GAMES\nCHESS22.ZIP 49990 Chess\n"
            "STARS.ZIP 31337 Shooter\n\n"
            "** Deleted or replaced files from directory /PUB/GAMES\n@CHESS21.ZIP 48213 Chess\n"
            "UNDEL.ZIP 9120 Undelete\n\n",
            {1, 1, 0, 0, 0, 2, 2}},
        MergeRunCase{"MarksCarried",
                     {"/D"},
                     "Directory a\n@%^BAZ.ZIP 10\n@QUX.ZIP 5\n^-BAR.ZIP 800\nMY_TOOL.ZIP 7\n",
                     "Directory a\nbaz.zip 10\n?QUX.ZIP 5\nBAR.ZIP 801\nmy-tool.zip 7\n"
                     "?NEW.ZIP 9\n",
                     "Directory a\n@%baz.zip 10\n@QUX.ZIP 5\n^-BAR.ZIP 801\nmy-tool.zip 7\n"
                     "**NEW** ?NEW.ZIP 9\n",
                     kNewInA + "?NEW.ZIP 9\n\n",
                     {1, 1, 0, 0, 0, 1, 0}},
        MergeRunCase{"MarksOfBothSetsWithB",
                     {"/D", "/B"},
                     "Directory a\n@%^BAZ.ZIP 10\n@QUX.ZIP 5\n^-BAR.ZIP 800\nMY_TOOL.ZIP 7\n",
                     "Directory a\nbaz.zip 10\n?QUX.ZIP 5\nBAR.ZIP 801\nmy-tool.zip 7\n"
                     "?NEW.ZIP 9\n",
                     "Directory a\n@%baz.zip 10\n@?QUX.ZIP 5\n^-BAR.ZIP 801\nmy-tool.zip 7\n"
                     "**NEW** ?NEW.ZIP 9\n",
                     kNewInA + "?NEW.ZIP 9\n\n",
                     {1, 1, 0, 0, 0, 1, 0}},
        MergeRunCase{"LettersAsMarks",
                     {"/D", "/Cxy"},
                     "Directory a\nxfoo.zip 1\nYX@bar.zip 2\n",
                     "Directory a\nFOO.ZIP 3\ny@bar.zip 4\n",
                     "Directory a\nXFOO.ZIP 3\nYX@bar.zip 4\n",
                     "",
                     {1, 1, 0, 0, 0, 0, 0}},
        MergeRunCase{"ContinuationLinesPassThrough",
                     {"/D"},
                     "Directory a\n@x.zip 1\n\tneeds EGA\n",
                     "Directory a\nx.zip 2\n\tnow for VGA\n",
                     "Directory a\n@x.zip 2\n\tnow for VGA\n",
                     "",
                     {1, 1, 0, 0, 0, 0, 0}},
        MergeRunCase{"OptionAMakesThemFileLines",
                     {"/D", "/A"},
                     "Directory a\n@x.zip 1\n\tneeds EGA\n",
                     "Directory a\nx.zip 2\n\tnow for VGA\n",
                     "Directory a\n@x.zip 2\n**NEW** \tnow for VGA\n#COMMENT NOCOPY\n" +
                         kDeletedInA + "\tneeds EGA\n#ENDCOMMENT\n\n",
                     kNewInA + "\tnow for VGA\n\n" + kDeletedInA + "\tneeds EGA\n\n",
                     {1, 1, 0, 0, 0, 1, 1}}),
    [](const testing::TestParamInfo<MergeRunCase>& info) { return info.param.name; });

// /N and /F change the index alone; the log and the counts still tell everything. With /S1 the
// line after a header is a title, never a file or a directive, so #COMMENT NOCOPY below Directory
// b opens no block. /T2,1 passes over two lines of the older index and one of the newer before
// headers count, which keeps "Directory of nothing" from being a directory. In the format file
// case the text after the bracket plays no part in the match, and ^zip.exe loses its mark because
// the older line has none.
INSTANTIATE_TEST_SUITE_P(
    Options, MergeRun,
    testing::Values(MergeRunCase{"NLeavesTheMarksOutOfTheIndexOnly",
                                 {"/D", "/N"},
                                 "Directory a\nx.zip\n",
                                 "Directory a\nx.zip\ny.zip\nDirectory b\nz.zip\n",
                                 "Directory a\nx.zip\ny.zip\nDirectory b\nz.zip\n",
                                 kNewInA + "y.zip\n\n** NEW DIRECTORY **\nDirectory b\nz.zip\n",
                                 {1, 2, 1, 1, 0, 1, 0}},
                    MergeRunCase{"FLeavesTheListsOutOfTheIndexOnly",
                                 {"/D", "/F"},
                                 "Directory a\nx.zip\ny.zip\nDirectory gone\n",
                                 "Directory a\nx.zip\n",
                                 "Directory a\nx.zip\n",
                                 "** Deleted directories:\n  GONE\n\n" + kDeletedInA + "y.zip\n\n",
                                 {2, 1, 1, 0, 1, 0, 1}},
                    MergeRunCase{"STitleLinesAsTheyStand",
                                 {"/D", "/S1"},
                                 "Directory a\nFiles of a\n\n@x.zip 1\n",
                                 "Directory a\nFiles of A, new title\n\n  \nx.zip 2\n"
                                 "Directory b\n#COMMENT NOCOPY\ny.zip\n",
                                 "Directory a\nFiles of A, new title\n\n  \n@x.zip 2\n"
                                 "** NEW DIRECTORY **\nDirectory b\n#COMMENT NOCOPY\ny.zip\n",
                                 "** NEW DIRECTORY **\nDirectory b\n#COMMENT NOCOPY\ny.zip\n",
                                 {1, 2, 1, 1, 0, 0, 0}},
                    MergeRunCase{"TopOfFileLines",
                                 {"/D", "/T2,1"},
                                 "Directory listing\nDirectory of nothing\nDirectory a\n@x.zip\n",
                                 "**NEW** Directory listing of 1994\nDirectory a\nx.zip\n",
                                 "**NEW** Directory listing of 1994\nDirectory a\n@x.zip\n",
                                 "",
                                 {1, 1, 0, 0, 0, 0, 0}},
                    MergeRunCase{
                        "FormatFile",
                        {"/D", "@fmt"},
                        "[games] 2 files\n@chess.zip\ntetrix.zip\n[tools]\nzip.exe\n",
                        "[GAMES] 3 files\nchess.zip\nmaze.zip\n[tools]\n^zip.exe\n",
                        "[GAMES] 3 files\n@chess.zip\n**NEW** maze.zip\n#COMMENT NOCOPY\n"
                        "** Deleted or replaced files from directory GAMES\ntetrix.zip\n"
                        "#ENDCOMMENT\n\n[tools]\nzip.exe\n",
                        "** New files in directory GAMES\nmaze.zip\n\n"
                        "** Deleted or replaced files from directory GAMES\ntetrix.zip\n\n",
                        {2, 2, 0, 0, 0, 1, 1},
                        {{"fmt", "dirformat=[%n]\n"}}}),
    [](const testing::TestParamInfo<MergeRunCase>& info) { return info.param.name; });

// The newer index is the new index of an earlier run.
INSTANTIATE_TEST_SUITE_P(
    EarlierRun, MergeRun,
    testing::Values(MergeRunCase{
        "ItsMarkupReplaced",
        {"/D"},
        "Directory a\n@x.zip 1\ny.zip 2\nDirectory b\n^z.zip 3\n",
        "#COMMENT NOCOPY\nSpecial file indicators:\n  @   get next time\n#ENDCOMMENT\n\n"
        "#COMMENT NOCOPY\n** Deleted directories:\n  OLD\n#ENDCOMMENT\n\n"
        "** NEW DIRECTORY **\nDirectory a\n**NEW** x.zip 1\n**NEW** w.zip 4\n"
        "#COMMENT NOCOPY\n** Deleted or replaced files from directory A\ny.zip 2\n"
        "#ENDCOMMENT\n\n** NEW DIRECTORY **\nDirectory c\n**NEW** c.zip 5\n"
        "Directory b\nz.zip 3\n",
        "\n\nDirectory a\n@x.zip 1\n**NEW** w.zip 4\n\n#COMMENT NOCOPY\n" + kDeletedInA +
            "y.zip 2\n#ENDCOMMENT\n\n** NEW DIRECTORY **\nDirectory c\nc.zip 5\n"
            "Directory b\n^z.zip 3\n",
        kNewInA + "w.zip 4\n\n" + kDeletedInA +
            "y.zip 2\n\n** NEW DIRECTORY **\nDirectory c\nc.zip 5\n",
        {2, 3, 1, 1, 0, 1, 1}}),
    [](const testing::TestParamInfo<MergeRunCase>& info) { return info.param.name; });

// A line of exactly length characters: text, then fill up to the length.
std::string sized(const std::string& text, size_t length, char fill = 'd') {
  // text must not be longer than length: the subtraction is unsigned and would wrap round to a
  // count no string can hold. For k129 the text has 11 characters, so 118 of fill follow.
  return text + std::string(length - text.size(), fill);
}

// Lengths leave out the line end. The rules read the first 129 characters of a line, so this one
// just fits and the next is one over. Both stand in the older and the newer index and must match
// there.
const std::string k129 = sized("m129.zip 1 ", 129);
const std::string k130 = sized("m130.zip 2 ", 130);
// This line and the n lines below it are only in the newer index of FileLinesOfEveryLength, where
// each must appear whole behind its **NEW** and again in the log.
const std::string k131 = sized("n131.zip 3 ", 131);
const std::string k259 = sized("n259.zip 4 ", 259);
const std::string k260 = sized("n260.zip 5 ", 260);
// Only the older index has this line, so it must come back whole in the list of deleted files.
const std::string k261 = sized("gone.zip 6 ", 261);
const std::string k70000 = sized("n70000.zip 7 ", 70000);
// The blank after the a ends the name, so the filler is not part of it: the header matches a plain
// "Directory a" and lists under A.
const std::string kLongHeader = sized("Directory a ", 300, 'h');
// A title line for /S1. It differs from the title in the newer index, which must win without being
// reported as a new file.
const std::string kLongTitle = sized("Title ", 260, 't');
// Used as a new directory, so the header has to reach both the index and the log uncut.
const std::string kHugeHeader = sized("Directory b ", 70000, 'h');

// Lines of any length travel whole: written, matched, logged, listed and dropped as one line.
INSTANTIATE_TEST_SUITE_P(
    WholeLines, MergeRun,
    testing::Values(
        MergeRunCase{"FileLinesOfEveryLength",
                     {"/D"},
                     "Directory a\n@" + k129 + "\n^" + k130 + "\n" + k261 + "\n",
                     "Directory a\n" + k129 + "\n" + k130 + "\n" + k131 + "\n" + k259 + "\n" +
                         k260 + "\n" + k70000 + "\n",
                     "Directory a\n@" + k129 + "\n^" + k130 + "\n**NEW** " + k131 + "\n**NEW** " +
                         k259 + "\n**NEW** " + k260 + "\n**NEW** " + k70000 +
                         "\n#COMMENT NOCOPY\n" + kDeletedInA + k261 + "\n#ENDCOMMENT\n\n",
                     kNewInA + k131 + "\n" + k259 + "\n" + k260 + "\n" + k70000 + "\n\n" +
                         kDeletedInA + k261 + "\n\n",
                     {1, 1, 0, 0, 0, 4, 1}},
        MergeRunCase{"LongHeadersAndTitleLines",
                     {"/D", "/S1"},
                     kLongHeader + "\n" + kLongTitle + "\n@x.zip 1\n",
                     kLongHeader + "\r\n" + sized("New title ", 131, 't') + "\r\n\r\nx.zip 2\r\n" +
                         kHugeHeader + "\r\n" + kLongTitle + "\r\n" + k259 + "\r\n",
                     kLongHeader + "\n" + sized("New title ", 131, 't') + "\n\n@x.zip 2\n" +
                         "** NEW DIRECTORY **\n" + kHugeHeader + "\n" + kLongTitle + "\n" + k259 +
                         "\n",
                     "** NEW DIRECTORY **\n" + kHugeHeader + "\n" + kLongTitle + "\n" + k259 + "\n",
                     {1, 2, 1, 1, 0, 0, 0}},
        MergeRunCase{"MatchedHeaderLastLineLongWithoutLineEnd",
                     {"/D"},
                     "Directory a\nx.zip\n",
                     kLongHeader,
                     kLongHeader + "\n#COMMENT NOCOPY\n" + kDeletedInA + "x.zip\n#ENDCOMMENT\n\n",
                     kDeletedInA + "x.zip\n\n",
                     {1, 1, 0, 0, 0, 0, 1}},
        MergeRunCase{"LongPrologueAndCommentLines",
                     {"/D"},
                     "Directory a\nx.zip 1\n",
                     sized("Archive of ", 261, 'p') + "\n#COMMENT NOCOPY " + k260 + "\n" + k70000 +
                         "\n#ENDCOMMENT\nDirectory a\n" + sized("#COMMENT ", 131, 'c') + "\n" +
                         k131 + "\n" + sized("#ENDCOMMENT ", 259, 'e') + "\nx.zip 1\n" +
                         sized("#comment nocopy ", 130, 'c') + "\n" + k70000 + "\n#ENDCOMMENT\n",
                     sized("Archive of ", 261, 'p') + "\nDirectory a\n" +
                         sized("#COMMENT ", 131, 'c') + "\n" + k131 + "\n" +
                         sized("#ENDCOMMENT ", 259, 'e') + "\nx.zip 1\n",
                     "",
                     {1, 1, 0, 0, 0, 0, 0}},
        // Only the first 129 characters can make a header or name a file.
        MergeRunCase{"RulesReadTheFirst129Characters",
                     {"/D"},
                     "Directory a\nx.zip 1\n",
                     "Directory a\n" + sized("x.zip 2 ", 129, ' ') + "Directory b\n" +
                         std::string(129, ' ') + "y.zip\n",
                     "Directory a\n" + sized("x.zip 2 ", 129, ' ') + "Directory b\n" +
                         std::string(129, ' ') + "y.zip\n",
                     "",
                     {1, 1, 0, 0, 0, 0, 0}},
        // Rulers of marks and lines of blanks name no file: as they stand, never new nor gone.
        MergeRunCase{
            "RulersAndBlankLinesLeftAlone",
            {"/D"},
            "Directory a\n-----\n@x.zip 1\n   \n" + std::string(200, '-') + "\n**NEW**   \n?-?\n",
            "Directory a\n-----\n@x.zip 2\n   \n?-?-?\n**NEW**    \n" + std::string(300, '-') +
                "\n",
            "Directory a\n-----\n@x.zip 2\n   \n?-?-?\n   \n" + std::string(300, '-') + "\n",
            "",
            {1, 1, 0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<MergeRunCase>& info) { return info.param.name; });

// A NUL is a character of a name like any other: in file names, in directory names, and as a
// name's first character.
const std::string kNulDirectory = std::string("A\0B", 3);

// File and directory names are compared and put in capitals past a NUL: x\0b meets X\0B, while
// x\0a and x\0c stay apart. A NUL is no mark either, so in @\0 the mark is @ and the name is the
// NUL, and the newer \0 takes over that @. The s suffix is essential on these literals: without it
// a string would be built from a plain pointer and end at its first NUL, and the case would
// quietly test a shorter text.
INSTANTIATE_TEST_SUITE_P(
    NulsInNames, MergeRun,
    testing::Values(
        MergeRunCase{"FilesThatDifferOnlyAfterANul",
                     {"/D"},
                     "Directory a\n@x\0a 1\n^x\0b 2\n"s,
                     "Directory a\nX\0B 3\nx\0c 4\n"s,
                     "Directory a\n^X\0B 3\n**NEW** x\0c 4\n#COMMENT NOCOPY\n"s + kDeletedInA +
                         "@x\0a 1\n#ENDCOMMENT\n\n"s,
                     kNewInA + "x\0c 4\n\n"s + kDeletedInA + "@x\0a 1\n\n"s,
                     {1, 1, 0, 0, 0, 1, 1}},
        MergeRunCase{"NamesThatBeginWithANul",
                     {"/D"},
                     "Directory a\n@\0 1\n\0\0 2\n"s,
                     "Directory a\n\0 3\n--\0 4\n**NEW** \0x 5\n"s,
                     "Directory a\n@\0 3\n**NEW** --\0 4\n**NEW** \0x 5\n#COMMENT NOCOPY\n"s +
                         kDeletedInA + "\0\0 2\n#ENDCOMMENT\n\n"s,
                     kNewInA + "--\0 4\n\0x 5\n\n"s + kDeletedInA + "\0\0 2\n\n"s,
                     {1, 1, 0, 0, 0, 2, 1}},
        MergeRunCase{"DirectoriesThatDifferOnlyAfterANul",
                     {"/D"},
                     "Directory a\0b\nx 1\ngone 2\nDirectory a\0c\ny 3\nDirectory \0\nz 4\n"s,
                     "Directory A\0B\nx 1\nnew 5\nDirectory a\0d\ny 3\nDirectory \0\nz 4\n"s,
                     "#COMMENT NOCOPY\n** Deleted directories:\n  A\0C\n#ENDCOMMENT\n\n"s +
                         "Directory A\0B\nx 1\n**NEW** new 5\n#COMMENT NOCOPY\n"s +
                         "** Deleted or replaced files from directory " + kNulDirectory +
                         "\ngone 2\n#ENDCOMMENT\n\n** NEW DIRECTORY **\nDirectory a\0d\ny 3\n"s +
                         "Directory \0\nz 4\n"s,
                     "** Deleted directories:\n  A\0C\n\n** New files in directory "s +
                         kNulDirectory + "\nnew 5\n\n** Deleted or replaced files from directory " +
                         kNulDirectory + "\ngone 2\n\n** NEW DIRECTORY **\nDirectory a\0d\ny 3\n"s,
                     {3, 3, 2, 1, 1, 1, 1}},
        MergeRunCase{"FormatFileWithANul",
                     {"/D", "@fmt"},
                     "[\0a]\nx 1\n"s,
                     "[\0A]\nx 2\n[\0b]\ny 3\n"s,
                     "[\0A]\nx 2\n** NEW DIRECTORY **\n[\0b]\ny 3\n"s,
                     "** NEW DIRECTORY **\n[\0b]\ny 3\n"s,
                     {1, 2, 1, 1, 0, 0, 0},
                     {{"fmt", "dirformat=[\0%n]\n"s}}}),
    [](const testing::TestParamInfo<MergeRunCase>& info) { return info.param.name; });

std::string directories(int first, int end) {
  std::string text;
  for (int i = first; i < end; ++i) {
    text += "Directory d" + std::to_string(i) + "\nf" + std::to_string(i) + ".zip\n";
  }
  return text;
}

// Gives f0 to f(count - 1), each behind the same marks. Calls that differ only in marks name the
// same files, so a case can give the newer index bare lines and expect the older marks in the
// result.
std::string fileLines(const std::string& marks, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += marks + "f" + std::to_string(i) + ".zip 1\n";
  return text;
}

// count directories, the first gone from the newer index and one new at its end.
MergeRunCase firstDirectoryReplaced(const char* name, std::vector<std::string> options, int count) {
  // One directory goes and one comes, so both indexes hold count directories and the differences
  // are 2. With 230 the older index has d0 to d229, and the newer one d1 to d229 and then dnew.
  return {name,
          std::move(options),
          directories(0, count),
          directories(1, count) + "Directory dnew\nnew.zip\n",
          "#COMMENT NOCOPY\n** Deleted directories:\n  D0\n#ENDCOMMENT\n\n" +
              directories(1, count) + "** NEW DIRECTORY **\nDirectory dnew\nnew.zip\n",
          "** Deleted directories:\n  D0\n\n"
          "** NEW DIRECTORY **\nDirectory dnew\nnew.zip\n",
          {count, count, 2, 1, 1, 0, 0}};
}

// One directory of count marked lines, the last replaced in the newer index.
MergeRunCase lastLineReplaced(const char* name, std::vector<std::string> options, int count) {
  // The line that only the older index has: "@f499.zip 1" when count is 500. It keeps its mark in
  // the deleted lists of the index and the log. g.zip takes its place in the newer index, so both
  // directories have count lines.
  std::string last = "@f" + std::to_string(count - 1) + ".zip 1\n";
  return {name,
          std::move(options),
          "Directory a\n" + fileLines("@", count),
          "Directory a\n" + fileLines("", count - 1) + "g.zip 1\n",
          "Directory a\n" + fileLines("@", count - 1) + "**NEW** g.zip 1\n" + "#COMMENT NOCOPY\n" +
              kDeletedInA + last + "#ENDCOMMENT\n\n",
          kNewInA + "g.zip 1\n\n" + kDeletedInA + last + "\n",
          {1, 1, 0, 0, 0, 1, 1}};
}

// Exactly at the limits, which must still pass: 230 directories in each index and 500 lines in one
// directory. The Limits suite of IndexError holds the other side, 231 and 501. If a limit moves,
// both suites have to move with it.
INSTANTIATE_TEST_SUITE_P(
    Limits, MergeRun,
    testing::Values(firstDirectoryReplaced("TwoHundredThirtyDirectories", {"/D"}, 230),
                    lastLineReplaced("FiveHundredLines", {"/D"}, 500)),
    [](const testing::TestParamInfo<MergeRunCase>& info) { return info.param.name; });

// Sizes that fail without --no-limits, as the IndexError cases with the same inputs show. The
// option stands once after /D and once before it, so its place among the options must not matter.
INSTANTIATE_TEST_SUITE_P(
    NoLimits, MergeRun,
    testing::Values(firstDirectoryReplaced("AThousandDirectories", {"/D", "--no-limits"}, 1000),
                    lastLineReplaced("FiveThousandLines", {"--no-limits", "/D"}, 5000)),
    [](const testing::TestParamInfo<MergeRunCase>& info) { return info.param.name; });

// A comparison that must stop on a fault in one of its indexes. There is no expected index or log
// here, because a failed run leaves neither.
struct IndexErrorCase {
  const char* name;
  // Only what a case needs beyond /D, which the test adds itself.
  std::vector<std::string> options;
  std::string older;
  std::string newer;
  std::string output;  // after the banner, up to the failure ending
};

class IndexError : public testing::TestWithParam<IndexErrorCase> {};

// Checks three things about a failed run: the exit status, the message with the file and line at
// fault, and that nothing was written.
TEST_P(IndexError, FailsWithoutANewIndexAndSaysWhere) {
  const IndexErrorCase& c = GetParam();
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {"/D", "old", "new", "out", "log"});
  harness::ProgramResult result = korven(args, {{"old", c.older}, {"new", c.newer}});
  EXPECT_EQ(result.status, 255);
  // The banner and the closing line are the same for every failure, so a case gives only the text
  // between them.
  EXPECT_EQ(result.output,
            kBanner + c.output + "Index file not generated, no log file generated\n");
  // Only the inputs may remain: neither a half-written index or log nor any temporary file. The
  // list is in sorted order, as names returns it.
  EXPECT_EQ(names(result.files), (std::vector<std::string>{"new", "old"}));
}

// Comes before errors found in the read pass. Errors in a prologue or in the top of a file are
// found earlier, and their cases leave this heading out.
const std::string kPass1 = "Performing pass 1 (read pass):\n";

std::string markedDirectories(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "** NEW DIRECTORY **\nDirectory d" + std::to_string(i) + "\nf.zip\n";
  }
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, IndexError,
    testing::Values(
        IndexErrorCase{"TwoHundredThirtyOneDirectories",
                       {},
                       directories(0, 230),
                       directories(0, 231),
                       kPass1 + "OLD: done.\nNEW: \n\nError in file NEW: Maximum directory count "
                                "exceeded\n  line 461: directory D230 is the 231st; --no-limits "
                                "lifts the limit\n"},
        // The inputs that --no-limits accepts above.
        IndexErrorCase{"AThousandDirectories",
                       {},
                       directories(0, 1000),
                       directories(1, 1000) + "Directory dnew\nnew.zip\n",
                       kPass1 + "OLD: \n\nError in file OLD: Maximum directory count exceeded\n"
                                "  line 461: directory D230 is the 231st; --no-limits lifts the "
                                "limit\n"},
        IndexErrorCase{"TheHeaderAfterItsMarkerLine",
                       {},
                       markedDirectories(231),
                       directories(0, 1),
                       kPass1 + "OLD: \n\nError in file OLD: Maximum directory count exceeded\n"
                                "  line 692: directory D230 is the 231st; --no-limits lifts the "
                                "limit\n"},
        IndexErrorCase{"FiveHundredOneLines",
                       {},
                       "Directory a\n" + fileLines("", 501),
                       "Directory a\n" + fileLines("", 1),
                       kPass1 + "OLD: \n\nError in file OLD: Lines in directory exceeds limit\n"
                                "  line 1: directory A has more than 500 lines; --no-limits "
                                "lifts the limit\n"},
        IndexErrorCase{"FiveHundredOneLinesInADirectoryNamedWithANul",
                       {},
                       "Directory a\0b\n"s + fileLines("", 501),
                       "Directory a\n" + fileLines("", 1),
                       kPass1 + "OLD: \n\nError in file OLD: Lines in directory exceeds limit\n"
                                "  line 1: directory A\0B has more than 500 lines; --no-limits "
                                "lifts the limit\n"s},
        IndexErrorCase{"FiveThousandLines",
                       {},
                       "Directory a\n" + fileLines("@", 5000),
                       "Directory a\n" + fileLines("", 4999) + "g.zip 1\n",
                       kPass1 + "OLD: \n\nError in file OLD: Lines in directory exceeds limit\n"
                                "  line 1: directory A has more than 500 lines; --no-limits "
                                "lifts the limit\n"},
        IndexErrorCase{"FiveThousandLinesInTheLastDirectoryOfTheNewer",
                       {},
                       "Directory a\nx.zip\n",
                       "Directory a\r\n" + std::string(70000, 'x') + "\r\nDirectory big\r\n" +
                           fileLines("", 5000),
                       kPass1 + "OLD: done.\nNEW: \n\nError in file NEW: Lines in directory "
                                "exceeds limit\n  line 3: directory BIG has more than 500 "
                                "lines; --no-limits lifts the limit\n"}),
    [](const testing::TestParamInfo<IndexErrorCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    Comments, IndexError,
    testing::Values(
        IndexErrorCase{"NestedInTheNewerPrologue",
                       {},
                       "Directory a\n",
                       std::string(70000, 't') + "\r\n#COMMENT\r\nx\r\n#comment nocopy\r\n",
                       "\nError in file NEW: Nested comment\n"
                       "  line 4: #COMMENT inside a comment block\n"},
        IndexErrorCase{"EndFirstInTheOlderPrologue",
                       {},
                       "Title\n#ENDCOMMENT\nDirectory a\n",
                       "Directory a\n",
                       "\nError in file OLD: Unexpected #ENDCOMMENT directive\n"
                       "  line 2: #ENDCOMMENT outside a comment block\n"},
        IndexErrorCase{"UnclosedInTheTopOfFile",
                       {"/T3"},
                       "Directory a\n",
                       "a\n#COMMENT\ntext\n#ENDCOMMENT\nDirectory a\n",
                       "\nError in file NEW: Missing #ENDCOMMENT directive\n"
                       "  line 2: this comment block has no #ENDCOMMENT\n"},
        IndexErrorCase{
            "UnclosedInTheNewerReadPass",
            {},
            "Directory a\n",
            "Directory a\nx\nDirectory b\n" + std::string(300, 'y') + "\n#COMMENT\nDirectory c\n",
            kPass1 + "OLD: done.\nNEW: \n\nError in file NEW: Missing #ENDCOMMENT "
                     "directive\n  line 5: this comment block has no #ENDCOMMENT\n"},
        IndexErrorCase{"NestedInTheOlderReadPass",
                       {},
                       "Directory a\n#COMMENT NOCOPY\nx\n#Comment\n#ENDCOMMENT\n",
                       "Directory a\n",
                       kPass1 + "OLD: \n\nError in file OLD: Nested comment\n"
                                "  line 4: #COMMENT inside a comment block\n"},
        IndexErrorCase{"EndOutsideInTheOlderReadPass",
                       {},
                       "Directory a\nx\n\n#endcomment\n",
                       "Directory a\n",
                       kPass1 + "OLD: \n\nError in file OLD: Unexpected #ENDCOMMENT directive\n"
                                "  line 4: #ENDCOMMENT outside a comment block\n"},
        IndexErrorCase{"TitleLinesRunOutHaveNoSecondLine",
                       {"/S3"},
                       "Directory a\nx\n",
                       "Directory a\n",
                       kPass1 + "OLD: \n\nError in file OLD: Unexpected end-of-file\n"}),
    [](const testing::TestParamInfo<IndexErrorCase>& info) { return info.param.name; });

}  // namespace
