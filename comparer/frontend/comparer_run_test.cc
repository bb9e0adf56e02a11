// The whole comparer, run as a program on small indexes in a temporary directory.
#include "comparer/frontend/comparer_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "comparer/files/memory_disk.h"
#include "tests/run_program.h"

namespace korven {
namespace {

using harness::ProgramResult;
using harness::ProgramRun;

// Expected outputs are built as kBanner plus the rest, so a banner that is missing, repeated or
// preceded by other text fails the comparison.
const std::string kBanner = "\nKORVEN FTP-index analyzer program, version 2.1\n\n";
// The legend as it stands at the head of a new index made from a CRLF index. The blank line at its
// end belongs to it: the newer index's text follows directly after.
const std::string kLegend =
    "#COMMENT NOCOPY\r\nSpecial file indicators:\r\n  @   get next time\r\n"
    "  %   get some time in the future\r\n  ^   already downloaded\r\n"
    "  ^-  downloaded and deleted (some of these may be marked as ^)\r\n"
    "  ?   unknown/undecided (possibly download)\r\n#ENDCOMMENT\r\n\r\n";
// Closes the failure reports that go with status 255. Runs refused with an open error, status 1,
// end without it.
const std::string kFailed = "Index file not generated, no log file generated\n";

// Starts the built program as a process of its own, so the exit status, the printed text and the
// files left behind are all real. Tests that need a failing disk or a terminal call runComparer
// with a MemoryDisk instead.
ProgramResult korven(const ProgramRun& run) {
  return harness::runProgram(KORVEN_BINARY, run);
}

// The names go in as the program shows them, in capitals, although the files on disk are in lower
// case. The older index is read first, so its line comes first.
std::string passes(const std::string& older, const std::string& newer) {
  return "Performing pass 1 (read pass):\n" + older + ": done.\n" + newer + ": done.\n";
}

TEST(ComparerRun, IdenticalIndexesGiveTheNewerIndexUnderTheLegend) {
  std::string index = "Directory games\r\nchess.zip 100\r\n";
  // No output name is given, so the program derives one from the newer index: new.idx becomes
  // new.NEW. On disk the stem keeps its case, while the message shows NEW.NEW.
  ProgramResult result = korven({{"old.idx", "new.idx"}, {{"old.idx", index}, {"new.idx", index}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + passes("OLD.IDX", "NEW.IDX") +
                               "Comparing directory lists ... no differences encountered.\n"
                               "Performing pass 2 (read/write pass):\ndone.\n\n"
                               "New index written to file NEW.NEW\n"
                               "1 directory in OLD.IDX, 1 directory in NEW.IDX\n"
                               "(0 new directories, 0 directories not found)\n"
                               "0 new files, 0 files not found\n");
  // The two inputs and the new index: a run that names no log leaves none.
  EXPECT_EQ(result.files.size(), 3u);
  EXPECT_EQ(result.files["new.NEW"], kLegend + index);
}

// Two directories differ, GONE and b, which gives the "2 differences". Only z.zip counts as a new
// file and only y.zip as not found: w.zip lies in the new directory b and is reported with it, so
// it does not add to the file counts.
TEST(ComparerRun, LogHeaderAndSummary) {
  std::string older = "Directory a\nx.zip 1\ny.zip 2\nDirectory gone\n";
  std::string newer = "Directory a\nx.zip 1\nz.zip 3\nDirectory b\nw.zip 4\n";
  ProgramResult result =
      korven({{"/D", "old", "new", "out", "log"}, {{"old", older}, {"new", newer}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + passes("OLD", "NEW") +
                               "Comparing directory lists ... 2 differences encountered.\n"
                               "Performing pass 2 (read/write pass):\ndone.\n\n"
                               "New index written to file OUT\nLog written to file LOG\n"
                               "2 directories in OLD, 2 directories in NEW\n"
                               "(1 new directory, 1 directory not found)\n"
                               "1 new file, 1 file not found\n");
  // The log shows directory names in capitals, as in GONE and A, but a new directory is copied as
  // the newer index has it, hence "Directory b".
  EXPECT_EQ(result.files["log"],
            "KORVEN Log File\nInput files: OLD, NEW\nNew index file: OUT\n\n"
            "** Deleted directories:\n  GONE\n\n"
            "** New files in directory A\nz.zip 3\n\n"
            "** Deleted or replaced files from directory A\ny.zip 2\n\n"
            "** NEW DIRECTORY **\nDirectory b\nw.zip 4\n"
            "\n** Summary **\n   New directories: 1\n   Deleted directories: 1\n"
            "   New files: 1\n   Deleted files: 1\n");
}

// The log is named by /L here rather than by a fourth name, so the output name is still derived:
// "new" has no extension and gains .NEW. With nothing to report, one closing line takes the place
// of the sections and the summary.
TEST(ComparerRun, NoChangesFoundInTheLog) {
  std::string index = "Directory a\nx.zip 1\n";
  ProgramResult result = korven({{"old", "new", "/Lrun.log"}, {{"old", index}, {"new", index}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(
      result.files["run.log"],
      "KORVEN Log File\nInput files: OLD, NEW\nNew index file: NEW.NEW\n\nNo changes found!\n");
}

// One failing run. The inputs are written as "old" and "new" whatever the arguments say, so a case
// about a missing file names one that is not there, such as "nothere".
struct FailureCase {
  // Becomes the test's name suffix, so it must be unique among the cases and made of letters and
  // digits only, as googletest requires.
  const char* name;
  std::vector<std::string> args;
  // An empty string still makes a file, an empty one, and the check on the files left expects to
  // find it.
  std::string older;
  std::string newer;
  std::string output;  // after the banner
  // In these cases 1 means that a file could not be opened or was refused as output, and 255 that
  // the run failed after that.
  int status;
  // Names expected beside the two inputs. A half-written index or log that is not listed here
  // fails the test.
  std::vector<std::string> filesLeft;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class ComparerFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ComparerFailure, MessageStatusAndFiles) {
  const FailureCase& c = GetParam();
  ProgramRun run{c.args, {{"old", c.older}, {"new", c.newer}}};
  ProgramResult result = korven(run);
  EXPECT_EQ(result.output, kBanner + c.output);
  EXPECT_EQ(result.status, c.status);
  std::vector<std::string> left;
  for (const auto& [name, content] : result.files) left.push_back(name);
  std::vector<std::string> expected = {"new", "old"};
  expected.insert(expected.end(), c.filesLeft.begin(), c.filesLeft.end());
  // The vectors are compared element by element, and left has the order in which result.files is
  // walked, by name. Anything from filesLeft is appended last and has to be sorted in: "log", for
  // example, belongs before "new".
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

// The line must bring its own line end, since nothing is put between the copies. A count of 0
// gives an empty text.
std::string many(const std::string& line, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line;
  return text;
}

std::string directories(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "Directory d" + std::to_string(i) + "\nf.zip 1\n";
  return text;
}

// The report of an index error in the older index's read pass, with the line that says where.
std::string readError(const std::string& message, const std::string& where = "") {
  // The error breaks off the progress row, so "OLD: " is followed by a line end instead of
  // "done.". The report names OLD only, so a case using this must put its faulty text in the older
  // index. With an empty where the indented line is left out altogether, as for an unexpected end
  // of file.
  return "Performing pass 1 (read pass):\nOLD: \n\nError in file OLD: " + message + "\n" +
         (where.empty() ? "" : "  " + where + "\n") + kFailed;
}

// The smallest useful index: one directory with one file. Given as both inputs it yields no
// differences. Its two lines are also fewer than the five that /T5 wants, which the
// TopOfFileEndsEarly case relies on.
const std::string kGood = "Directory a\nx.zip 1\n";

// A run of two equal indexes whose output fails when it is closed.
std::string writeFailure(const std::string& name, const std::string& reason) {
  // Pass 2 has already printed "done." when the error appears, but the blank line, the names of
  // the written files and the summary must not follow. The name is given as shown, in capitals.
  return passes("OLD", "NEW") +
         "Comparing directory lists ... no differences encountered.\n"
         "Performing pass 2 (read/write pass):\ndone.\n"
         "Error writing file " +
         name + ": " + reason + "\n" + kFailed;
}

// No case lists a file left behind, so a failed run must take away what it had created.
// LogOnAFullDevice shows this best: "out" itself can be written, yet it must be gone because the
// log failed. The device /dev/full accepts an open and refuses writes with "No space left on
// device". "./new" checks that an input is recognised under another spelling of its path. Limits
// are tested one past the edge, with 231 directories and 501 lines;
// ExactlyTheDirectoryAndLineLimitsAreAccepted holds the other side.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComparerFailure,
    testing::Values(
        FailureCase{"MissingOlder",
                    {"nothere", "new"},
                    "",
                    kGood,
                    "open error: input file NOTHERE: No such file or directory\n",
                    1,
                    {}},
        FailureCase{"MissingNewer",
                    {"old", "nothere"},
                    kGood,
                    "",
                    "open error: input file NOTHERE: No such file or directory\n",
                    1,
                    {}},
        FailureCase{"OlderIsADirectory",
                    {".", "new"},
                    "",
                    kGood,
                    "open error: input file .: Not a regular file\n",
                    1,
                    {}},
        FailureCase{"OutputIsAnInput",
                    {"old", "new", "old"},
                    kGood,
                    kGood,
                    "open error: output file OLD is an input file\n",
                    1,
                    {}},
        FailureCase{"OutputIsAnInputByAnotherName",
                    {"old", "new", "./new"},
                    kGood,
                    kGood,
                    "open error: output file ./NEW is an input file\n",
                    1,
                    {}},
        FailureCase{"OutputCannotBeCreated",
                    {"old", "new", "no/such/dir"},
                    kGood,
                    kGood,
                    "open error: output file NO/SUCH/DIR: No such file or directory\n",
                    1,
                    {}},
        FailureCase{"NoDirectoriesInNewer",
                    {"old", "new", "out", "log"},
                    kGood,
                    "just text\n",
                    "No directories found in file NEW\n" + kFailed,
                    255,
                    {}},
        FailureCase{"NoDirectoriesInOlder",
                    {"old", "new", "out"},
                    "just text\n",
                    kGood,
                    "No directories found in file OLD\n" + kFailed,
                    255,
                    {}},
        FailureCase{"TopOfFileEndsEarly",
                    {"/T5", "old", "new", "out"},
                    kGood,
                    kGood,
                    "Unexpected end-of-file while reading header from file NEW\n" + kFailed,
                    255,
                    {}},
        FailureCase{"PrologueCommentNotClosed",
                    {"old", "new", "out"},
                    kGood,
                    "#COMMENT\nx\n",
                    "\nError in file NEW: Missing #ENDCOMMENT directive\n"
                    "  line 1: this comment block has no #ENDCOMMENT\n" +
                        kFailed,
                    255,
                    {}},
        FailureCase{"TitleLinesRunOut",
                    {"/S2", "old", "new", "out"},
                    "Directory a\nx\n",
                    kGood,
                    readError("Unexpected end-of-file"),
                    255,
                    {}},
        FailureCase{"TooManyDirectories",
                    {"old", "new", "out"},
                    directories(231),
                    kGood,
                    readError("Maximum directory count exceeded",
                              "line 461: directory D230 is the 231st; --no-limits lifts the limit"),
                    255,
                    {}},
        FailureCase{"TooManyLines",
                    {"old", "new", "out"},
                    "Directory a\n" + many("f 1\n", 501),
                    kGood,
                    readError("Lines in directory exceeds limit",
                              "line 1: directory A has more than 500 lines; --no-limits lifts the "
                              "limit"),
                    255,
                    {}},
        FailureCase{"NestedComment",
                    {"old", "new", "out"},
                    "Directory a\n#COMMENT\n#COMMENT NOCOPY\n#ENDCOMMENT\n",
                    kGood,
                    readError("Nested comment", "line 3: #COMMENT inside a comment block"),
                    255,
                    {}},
        FailureCase{"CommentNotClosed",
                    {"old", "new", "out"},
                    "Directory a\n#COMMENT\nx\n",
                    kGood,
                    readError("Missing #ENDCOMMENT directive",
                              "line 2: this comment block has no #ENDCOMMENT"),
                    255,
                    {}},
        FailureCase{"EndWithoutComment",
                    {"old", "new", "out"},
                    "Directory a\n#ENDCOMMENT\n",
                    kGood,
                    readError("Unexpected #ENDCOMMENT directive",
                              "line 2: #ENDCOMMENT outside a comment block"),
                    255,
                    {}},
        FailureCase{"NewIndexOnAFullDevice",
                    {"old", "new", "/dev/full"},
                    kGood,
                    kGood,
                    writeFailure("/DEV/FULL", "No space left on device"),
                    255,
                    {}},
        FailureCase{"LogOnAFullDevice",
                    {"old", "new", "out", "-L/dev/full"},
                    kGood,
                    kGood,
                    writeFailure("/DEV/FULL", "No space left on device"),
                    255,
                    {}}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(ComparerRun, ExactlyTheDirectoryAndLineLimitsAreAccepted) {
  // 229 generated directories and "last" make 230, and "last" holds 500 lines, so both limits are
  // met exactly in one index. One more of either is an error in the cases above.
  std::string older = directories(229) + "Directory last\n" + many("f 1\n", 500);
  ProgramResult result = korven({{"old", "new", "out"}, {{"old", older}, {"new", older}}});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("230 directories in OLD"), std::string::npos);
}

// The name "out" has nothing in common with "new", so comparing paths cannot reveal the clash; the
// program has to see that both lead to the same file.
TEST(ComparerRun, OutputLinkedToAnInputIsRefused) {
  for (const char* how : {"hard", "symbolic"}) {
    ProgramRun run{{"old", "new", "out"}, {{"old", kGood}, {"new", kGood}}};
    // This has to run after the inputs are written, because a hard link can only be made to a file
    // that exists. The assertion inside leaves just the lambda when it fails, and the test then
    // continues.
    run.prepare = [how](const std::string& dir) {
      std::string target = dir + "/new";
      std::string link = dir + "/out";
      // The local string named link hides the library function, hence the qualified ::link. The
      // symbolic link holds the relative target "new", which is resolved from the directory the
      // link is in.
      ASSERT_EQ(std::string(how) == "hard" ? ::link(target.c_str(), link.c_str())
                                           : symlink("new", link.c_str()),
                0);
    };
    ProgramResult result = korven(run);
    EXPECT_EQ(result.status, 1) << how;
    EXPECT_EQ(result.output, kBanner + "open error: output file OUT is an input file\n") << how;
    // Opening "out" for writing would have emptied the input through the link, so the refusal must
    // come before any such open.
    EXPECT_EQ(result.files["new"], kGood) << how;
  }
}

// A log that cannot be used is milder than an output that cannot: the run warns, goes on without a
// log and returns 0, where an output that is an input stops it with 1.
TEST(ComparerRun, LogThatIsAnInputIsNotOpened) {
  ProgramResult result = korven({{"old", "new", "out", "old"}, {{"old", kGood}, {"new", kGood}}});
  EXPECT_EQ(result.status, 0);
  // 52 is the length of the message with its line end. Starting at the banner's size, this also
  // requires the warning to come before the first pass.
  EXPECT_EQ(result.output.substr(kBanner.size(), 52),
            "Error opening log file, changes will not be logged.\n");
  EXPECT_EQ(result.files["old"], kGood);
  EXPECT_EQ(result.output.find("Log written"), std::string::npos);
}

// The name "nul" stands for no log at all, even in lower case. The three files are old, new and
// out; a fourth would be a file really called nul.
TEST(ComparerRun, NulLogCreatesNoFile) {
  ProgramResult result = korven({{"old", "new", "out", "nul"}, {{"old", kGood}, {"new", kGood}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.files.size(), 3u);
}

TEST(ComparerRun, LineEndsFollowTheNewerIndex) {
  // The older index has CRLF in every round, so the LF round proves that it has no say. A newer
  // index without any line end gets CRLF. The pairs deduce to const char* members, which gives the
  // list a single type and lets strlen measure the ending.
  for (auto [newer, legendEnd] :
       {std::pair{"Directory a\nx 1\n", "\n"}, std::pair{"Directory a\r\nx 1\r\n", "\r\n"},
        std::pair{"Directory a", "\r\n"}}) {
    ProgramResult result = korven(
        {{"/D", "old", "new", "out", "log"}, {{"old", "Directory a\r\nx 1\r\n"}, {"new", newer}}});
    EXPECT_EQ(result.status, 0);
    // 15 is the length of "KORVEN Log File", so the piece compared is 16 characters for LF and 17
    // for CRLF.
    EXPECT_EQ(result.files["log"].substr(0, 15 + strlen(legendEnd)),
              std::string("KORVEN Log File") + legendEnd);
  }
}

TEST(ComparerRun, CustomLegendReadsDescriptions) {
  // The last member is the text for standard input. It holds one line for the two characters a and
  // b, so the input runs out before b is described.
  ProgramRun run{{"/Cab", "old", "new", "out"}, {{"old", kGood}, {"new", kGood}}, "  first\n"};
  ProgramResult result = korven(run);
  EXPECT_EQ(result.status, 0);
  // The description keeps its leading spaces after the tab. B, for which there was no input, still
  // gets its line with an empty description, and the run succeeds.
  const std::string legend =
      "#COMMENT NOCOPY\nSpecial file indicators:\nA\t  first\nB\t\n#ENDCOMMENT\n";
  EXPECT_EQ(result.files["out"], legend + kGood);
  // What is typed does not appear in the program's output, so the two prompts stand side by side
  // on one line.
  EXPECT_NE(result.output.find("Enter descriptions for special characters:\nA   B   \n"),
            std::string::npos);
}

TEST(ComparerRun, NulBytesAreOrdinaryCharacters) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after each NUL; a plain literal turned into a string would stop
  // at the first one. The character after \0 must not be an octal digit, or it would become part
  // of the escape.
  std::string older = "Directory a\nkept\0x 1\ngone\0y 2\n"s;
  // NULs are placed in each kind of line: prologue, file names, a continuation line, a comment, a
  // file already marked as new, and a file in a new directory.
  std::string newer =
      "Pro\0logue\nDirectory a\nkept\0x 1\n\tcont\0inued\n#COMMENT\nre\0mark\n#ENDCOMMENT\n"
      "new\0z 3\n**NEW** marked\0w 4\nDirectory b\nin\0new 5\n"s;
  ProgramResult result = korven({{"/D", "old", "new", "out"}, {{"old", older}, {"new", newer}}});
  EXPECT_EQ(result.status, 0);
  // The name kept\0x matches as a whole and stays unmarked, while new\0z gains the **NEW** mark.
  // The line that already carried the mark is not given a second one. Files missing from the newer
  // index go into a NOCOPY comment at the end of their directory, and those of a new directory are
  // left unmarked under its heading.
  EXPECT_EQ(result.files["out"],
            "Pro\0logue\nDirectory a\nkept\0x 1\n\tcont\0inued\n#COMMENT\nre\0mark\n#ENDCOMMENT\n"
            "**NEW** new\0z 3\n**NEW** marked\0w 4\n#COMMENT NOCOPY\n"
            "** Deleted or replaced files from directory A\ngone\0y 2\n#ENDCOMMENT\n\n"
            "** NEW DIRECTORY **\nDirectory b\nin\0new 5\n"s);
}

TEST(ComparerRun, ReadErrorIsNotTheEndOfTheInput) {
  // Each round lets one later read fail, on a fresh disk, until a run finishes without reaching
  // the chosen read. That last run met no fault and is not checked. In this way every read the
  // program makes gets its turn, without the test knowing how many there are.
  for (uint64_t failAt = 1;; ++failAt) {
    MemoryDisk disk;
    disk.files["old"] = kGood;
    disk.files["new"] = kGood;
    disk.failAt(MemoryDisk::Operation::Read, failAt, false);
    const char* args[] = {"old", "new", "out"};
    int status = runComparer(3, const_cast<char**>(args), disk);
    if (!disk.faultMet) break;
    // A failure in the first two reads is reported as an input that cannot be opened, with status
    // 1. From the third on it is a read error with 255. A status of 0 would mean that the failure
    // was taken for the end of the file.
    EXPECT_EQ(status, failAt <= 2 ? 1 : 255) << failAt;
    EXPECT_NE(disk.output.find(failAt <= 2 ? "open error: input file " : "Error reading file "),
              std::string::npos)
        << disk.output;
    EXPECT_EQ(disk.files["old"], kGood);
    // Whether the fault came before or after the output was created, no incomplete index may
    // remain.
    EXPECT_EQ(disk.files.count("out"), 0u) << failAt << disk.output;
  }
}

// On a terminal only a run whose command line is accepted clears the screen, ahead of the
// banner; names are shown with their control characters as '?'.
TEST(ComparerRun, TerminalIsClearedOnlyForARun) {
  // The terminal sequences that move the cursor to the top left corner and erase the screen.
  const std::string kClear = "\x1b[H\x1b[2J";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string start;
  };
  // The last two cases have an accepted command line and so begin with the clear, even though one
  // of them then fails to open its input. In that one the escape character of the name is shown as
  // '?' and the rest, "[2J", is printed as plain text.
  const Case cases[] = {
      {{"--help"}, 0, kBanner + "Usage:\n"},
      {{"--version"}, 0, kBanner},
      {{"/X", "old"}, 1, kBanner + "Invalid parameter: /X\n"},
      {{"old"}, 1, kBanner + "Missing one or more required parameters.\n"},
      {{"@gone.fmt", "old", "new"}, 1, kBanner + "Error reading directory format from file "},
      {{"old", "new\x1b[2J"}, 1, kClear + kBanner + "open error: input file NEW?[2J"},
      {{"old", "new", "out"}, 0, kClear + kBanner + "Performing pass 1 (read pass):\nOLD: "},
  };
  for (const Case& c : cases) {
    MemoryDisk disk;
    disk.terminal = true;
    disk.files["old"] = kGood;
    disk.files["new"] = kGood;
    std::vector<char*> args;
    // The pointers lead into the strings of the case, which outlive the call. The cast only serves
    // the char** parameter.
    for (const std::string& arg : c.args) args.push_back(const_cast<char*>(arg.c_str()));
    EXPECT_EQ(runComparer(static_cast<int>(args.size()), args.data(), disk), c.status);
    EXPECT_EQ(disk.output.substr(0, c.start.size()), c.start) << c.args[0];
    // The comparison above settles what comes first; this search from the end of that prefix makes
    // sure that the screen is not cleared again later in the run.
    EXPECT_EQ(disk.output.find(kClear, c.start.size()), std::string::npos) << c.args[0];
  }
}

// On a terminal a directory name's NUL is shown as '?', in the progress row and in the detail
// of an error, and never reaches the screen.
TEST(ComparerRun, NulsInNamesShownAsQuestionMarksOnATerminal) {
  using namespace std::string_literals;
  struct Case {
    std::string older;
    int status;
    std::string shown;
  };
  // The first case succeeds and shows the name in the progress row. The second has 501 lines, one
  // above the limit, so that the name appears in the error's detail.
  const Case cases[] = {
      {"Directory a\0b\nx.zip 1\n"s, 0, "A?B"},
      {"Directory a\0b\n"s + many("f 1\n", 501), 255, "line 1: directory A?B has more than 500"},
  };
  for (const Case& c : cases) {
    MemoryDisk disk;
    disk.terminal = true;
    disk.files["old"] = c.older;
    disk.files["new"] = "Directory a\0b\nx.zip 1\n"s;
    const char* args[] = {"old", "new", "out"};
    EXPECT_EQ(runComparer(3, const_cast<char**>(args), disk), c.status);
    EXPECT_NE(disk.output.find(c.shown), std::string::npos) << disk.output;
    // The search is for a single character on purpose: written as the string "\0" it would be an
    // empty text, which is found in any output.
    EXPECT_EQ(disk.output.find('\0'), std::string::npos) << disk.output;
  }
}

}  // namespace
}  // namespace korven
