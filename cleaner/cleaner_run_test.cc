// The built program on small index files in a scratch directory: exact bytes of standard
// output, of every file left behind, and the exit status.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cleaner/console_texts_test.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

using korsweep::kBanner;
using korsweep::kUsage;

using Files = std::map<std::string, std::string>;

// The prompt ends without a line end. Expected outputs add the "\n" themselves, and they do so
// after an accepted answer or at end of input, but not after a refusal.
const std::string kQuestion = "Overwrite input file (Y|N)? ";
// Tests plant files, links and other entries under this name, or use it for the index itself, to
// show that overwriting in place does not depend on the name.
const std::string kTemporary = "KORSWEEP.$$$";

// Each kind of line the cleaner treats differently appears here. The two NOCOPY blocks have 4
// lines each, which gives 8 lines removed in comments; "** NEW DIRECTORY **" brings the complete
// lines to 9; the prefixes on ZMODEM.LBR and A.ZIP, one in lower case, are the 2 partial removals.
// Changing this text means recounting the figures passed to report() in several tests.
const std::string kIndex =
    "Index of ftp.example.org, 1994-03-01\r\n"
    "\r\n"
    "#COMMENT NOCOPY\r\n"
    "Deleted directories:\r\n"
    "/pub/cpm/old\r\n"
    "#ENDCOMMENT\r\n"
    "Directory /pub/cpm/\r\n"
    "**NEW** ZMODEM.LBR    12345  03-01-94  File transfer program\r\n"
    "@KERMIT.LBR    20480  01-15-94  Kermit for CP/M\r\n"
    "\tcontinued description\r\n"
    "#COMMENT\r\n"
    "Note kept as written: **NEW** stays\r\n"
    "#ENDCOMMENT\r\n"
    "** NEW DIRECTORY **\r\n"
    "Directory /pub/new/\r\n"
    "**new** A.ZIP    100  02-20-94  Archive\r\n"
    "#COMMENT NOCOPY\r\n"
    "Deleted or replaced files:\r\n"
    "OLD.ZIP\r\n"
    "#ENDCOMMENT\r\n";

// Expected result without the option: the plain #COMMENT block survives with its directives, and
// the **NEW** inside it is neither removed nor counted.
const std::string kCleaned =
    "Index of ftp.example.org, 1994-03-01\r\n"
    "\r\n"
    "Directory /pub/cpm/\r\n"
    "ZMODEM.LBR    12345  03-01-94  File transfer program\r\n"
    "@KERMIT.LBR    20480  01-15-94  Kermit for CP/M\r\n"
    "\tcontinued description\r\n"
    "#COMMENT\r\n"
    "Note kept as written: **NEW** stays\r\n"
    "#ENDCOMMENT\r\n"
    "Directory /pub/new/\r\n"
    "A.ZIP    100  02-20-94  Archive\r\n";

// Expected result with /C: kCleaned less the 3 lines of the plain #COMMENT block. The counts
// therefore rise from 9 complete and 8 in comments to 12 and 11, while the partial count stays at
// 2.
const std::string kCleanedAll =
    "Index of ftp.example.org, 1994-03-01\r\n"
    "\r\n"
    "Directory /pub/cpm/\r\n"
    "ZMODEM.LBR    12345  03-01-94  File transfer program\r\n"
    "@KERMIT.LBR    20480  01-15-94  Kermit for CP/M\r\n"
    "\tcontinued description\r\n"
    "Directory /pub/new/\r\n"
    "A.ZIP    100  02-20-94  Archive\r\n";

// The complete count includes the comment lines, and the "other" figure is derived from the two.
// For example, report("out.idx", 9, 8, 2) expects 9 complete, 8 in comments, 1 other and 2
// partial, so comment must not exceed complete.
std::string report(const std::string& cleaned, int complete, int comment, int partial) {
  return "Cleaned file is " + cleaned + "\n" +
         "Complete lines removed: " + std::to_string(complete) + "\n" +
         "          -in comments: " + std::to_string(comment) + "\n" +
         "          -other:       " + std::to_string(complete - comment) + "\n" +
         "Partial lines removed:  " + std::to_string(partial) + "\n";
}

std::string cleaning(const std::string& name) {
  return "Cleaning " + name + " ...\n";
}

// The braces fill the harness's run description by position: arguments, files to place in the
// scratch directory, standard input, and a hook that receives the directory path. Tests use the
// hook for what a name-to-text map cannot express, such as links, directories and modes. Tests
// that need more than these four settings build a ProgramRun themselves.
harness::ProgramResult korsweep(std::vector<std::string> args, Files files = {},
                                std::string input = "",
                                std::function<void(const std::string&)> prepare = nullptr) {
  return harness::runProgram(
      KORSWEEP_BINARY, {std::move(args), std::move(files), std::move(input), std::move(prepare)});
}

// --- Command line ---

TEST(CleanerCommandLineTest, NoArguments) {
  auto result = korsweep({});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, kBanner + "Missing one or more required parameters.\n\n" + kUsage);
  EXPECT_EQ(result.files, Files{});
}

// Help and version requests win over file names and exit with 0, while a bad parameter exits with
// 1. Parameters are judged in order, so "-" is reported although "/?" follows it. Long names are
// case-sensitive, which makes "--Help" invalid, and the message shows the parameter in upper case.
TEST(CleanerCommandLineTest, UsageVersionAndInvalidParameters) {
  struct {
    std::vector<std::string> args;
    int status;
    std::string output;
  } cases[] = {
      {{"/?"}, 0, kBanner + kUsage},
      {{"in.idx", "out.idx", "-?"}, 0, kBanner + kUsage},
      {{"--help"}, 0, kBanner + kUsage},
      {{"--version", "in.idx", "out.idx"}, 0, kBanner},
      {{"in.idx", "out.idx", "/x"}, 1, kBanner + "Invalid parameter: /X\n\n" + kUsage},
      {{"-", "/?"}, 1, kBanner + "Invalid parameter: -\n\n" + kUsage},
      {{"--Help"}, 1, kBanner + "Invalid parameter: --HELP\n\n" + kUsage},
  };
  for (const auto& test : cases) {
    // The index is present in each case, so an unchanged directory shows that the program stopped
    // before cleaning, even where both file names were given.
    auto result = korsweep(test.args, {{"in.idx", kIndex}});
    EXPECT_EQ(result.status, test.status) << test.args[0];
    EXPECT_EQ(result.output, test.output) << test.args[0];
    EXPECT_EQ(result.files, (Files{{"in.idx", kIndex}})) << test.args[0];  // nothing written
  }
}

TEST(CleanerCommandLineTest, CleansIntoOutFile) {
  // The third name has no effect: more.idx is neither created nor mentioned, and the run still
  // succeeds.
  auto result = korsweep({"in.idx", "out.idx", "more.idx"}, {{"in.idx", kIndex}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + cleaning("in.idx") + report("out.idx", 9, 8, 2));
  EXPECT_EQ(result.files, (Files{{"in.idx", kIndex}, {"out.idx", kCleaned}}));
}

TEST(CleanerCommandLineTest, OptionCAnywhereCleansEveryComment) {
  // The option is tried before, between and after the names, with both lead characters, in both
  // cases, and as the whole word as well as the single letter. It must not be taken for a file
  // name in any position.
  for (const auto& args : std::vector<std::vector<std::string>>{{"/c", "in.idx", "out.idx"},
                                                                {"in.idx", "-COMMENTS", "out.idx"},
                                                                {"in.idx", "out.idx", "-C"}}) {
    auto result = korsweep(args, {{"in.idx", kIndex}});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, kBanner + cleaning("in.idx") + report("out.idx", 12, 11, 2));
    EXPECT_EQ(result.files, (Files{{"in.idx", kIndex}, {"out.idx", kCleanedAll}}));
  }
}

TEST(CleanerCommandLineTest, NamesAreUsedAndShownAsTyped) {
  // Parameters are upper-cased in error messages, so this guards against the same folding reaching
  // file names, both when files are opened and in the printed lines.
  auto result = korsweep({"In.Idx", "Out.Idx"}, {{"In.Idx", kIndex}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + cleaning("In.Idx") + report("Out.Idx", 9, 8, 2));
  EXPECT_EQ(result.files, (Files{{"In.Idx", kIndex}, {"Out.Idx", kCleaned}}));

  // On a case-sensitive file system IN.IDX does not match the in.idx that was placed there. The
  // open error comes before the "Cleaning" line, which is therefore absent from the expected
  // output.
  auto other = korsweep({"IN.IDX", "out.idx"}, {{"in.idx", kIndex}});
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.output, kBanner + "open error: input file IN.IDX: No such file or directory\n");
}

// --- Contents ---

TEST(CleanerContentsTest, LineEndsFollowTheIndexFile) {
  // The first line end decides the style for the whole output: "a\r\n**NEW** b\nc" has CR LF
  // first, so b and c also end in CR LF, though b had a bare LF and c had nothing. Without a line
  // end CR LF is the default, and an empty index stays empty. In the Ctrl-Z case the #ENDCOMMENT
  // after the mark would be a cleaning error if it were read, so status 0 shows that reading
  // stopped.
  struct {
    const char* name;
    std::string index;
    std::string cleaned;
  } cases[] = {
      {"CR LF", "a\r\n**NEW** b\nc", "a\r\nb\r\nc\r\n"},
      {"bare LF first", "a\n**NEW** b\r\nc", "a\nb\nc\n"},
      {"no line end at all", "**NEW** a", "a\r\n"},
      {"empty", "", ""},
      {"Ctrl-Z ends the input", "a\n\x1a#ENDCOMMENT\n", "a\n"},
      {"bare LF after a first line longer than the read buffer",
       std::string(70000, 'x') + "\n**NEW** a\r\n", std::string(70000, 'x') + "\na\n"},
  };
  for (const auto& test : cases) {
    auto result = korsweep({"in.idx", "out.idx"}, {{"in.idx", test.index}});
    EXPECT_EQ(result.status, 0) << test.name;
    EXPECT_EQ(result.files["out.idx"], test.cleaned) << test.name;
  }
  // An empty index is still a successful run with a full report, every count being zero.
  auto empty = korsweep({"in.idx", "out.idx"}, {{"in.idx", ""}});
  EXPECT_EQ(empty.output, kBanner + cleaning("in.idx") + report("out.idx", 0, 0, 0));
}

// `text` filled up with `fill` to `length` characters.
std::string padded(const std::string& text, std::size_t length, char fill) {
  // The text must not be longer than the requested length: the subtraction is unsigned and would
  // wrap round to a huge fill count. The longest text passed here has 25 characters and the
  // smallest length is 129.
  return text + std::string(length - text.size(), fill);
}

// Lines of every length around the 130 characters the rules look at, and far beyond, stay whole
// wherever they stand and count once; rulers and blank lines pass unchanged.
TEST(CleanerContentsTest, LongLinesStayWhole) {
  // The lengths lie one below, at and one above 130 and 260, so a mistake at the first or second
  // stretch of 130 characters shows up, and 70000 goes past the read buffer as well.
  for (std::size_t length : {129, 130, 131, 259, 260, 261, 70000}) {
    std::string file = padded("FILE.ZIP  100  01-01-94  ", length, 'd');
    // These lines must come through untouched: rulers of '-', '*' and '#', which share their first
    // characters with prefixes and directives without being either, then a line of blanks and an
    // empty line.
    std::string kept = "Index\r\n" + std::string(60, '-') + "\r\n" + std::string(length, '-') +
                       "\r\n" + std::string(length, '*') + "\r\n" + std::string(length, '#') +
                       "\r\n" + std::string(8, ' ') + "\r\n\r\n" + file + "\r\n";
    // A comment block without NOCOPY, whose middle line carries a prefix that has to stay because
    // it is inside the block. With /C all 3 lines go and that prefix is not counted as a partial
    // removal.
    std::string copyable = padded("#COMMENT kept ", length, 'c') + "\r\n" + "**NEW** " + file +
                           "\r\n" + padded("#ENDCOMMENT ", length, 'e') + "\r\n";
    // Expected counts come from this order: one prefix outside a block (1 partial), one
    // new-directory line, and a NOCOPY block of 3 lines, giving 4 complete with 3 in comments. The
    // closing directive is in lower case and followed by a tab, so both forms must be recognised.
    // The last line has no line end.
    std::string index = kept + "**NEW** " + file + "\r\n" +
                        padded("** NEW DIRECTORY **", length, 'n') + "\r\n" + copyable +
                        padded("#COMMENT NOCOPY ", length, 'c') + "\r\n" + file + "\r\n" +
                        padded("#endcomment\t", length, 'e') + "\r\n" + "last " + file;
    // The last line gains the CR LF it lacked in the index, following the style set by the first
    // line.
    std::string tail = "last " + file + "\r\n";
    std::string cleaned = kept + file + "\r\n" + copyable + tail;
    std::string cleanedAll = kept + file + "\r\n" + tail;
    std::string what = "length " + std::to_string(length);

    auto named = korsweep({"in.idx", "out.idx"}, {{"in.idx", index}});
    EXPECT_EQ(named.status, 0) << what;
    EXPECT_EQ(named.output, kBanner + cleaning("in.idx") + report("out.idx", 4, 3, 1)) << what;
    EXPECT_EQ(named.files, (Files{{"in.idx", index}, {"out.idx", cleaned}})) << what;

    auto all = korsweep({"in.idx", "out.idx", "/C"}, {{"in.idx", index}});
    // The 3 lines of the copyable block are added to both counts, 4 to 7 and 3 to 6; the partial
    // count stays at 1.
    EXPECT_EQ(all.output, kBanner + cleaning("in.idx") + report("out.idx", 7, 6, 1)) << what;
    EXPECT_EQ(all.files, (Files{{"in.idx", index}, {"out.idx", cleanedAll}})) << what;

    // The same index cleaned in place must give the same bytes as the named out-file, with no
    // other file left in the directory.
    auto over = korsweep({"in.idx"}, {{"in.idx", index}}, "y\n");
    EXPECT_EQ(over.status, 0) << what;
    EXPECT_EQ(over.files, (Files{{"in.idx", cleaned}})) << what;
  }
}

// The directive rules read the first 130 characters of a line, and the prefix rule the 130
// after the prefix; what stands beyond them changes nothing, and the line goes whole.
TEST(CleanerContentsTest, DirectiveRulesReadTheFirst130Characters) {
  // Sized so that a word ends exactly on the limit: "#COMMENT" is 8 characters, 116 blanks make
  // 124, and "NOCOPY" fills 125 to 130. With two more blanks the word runs from 127 to 132, is cut
  // by the limit, and the block counts as copyable.
  const std::string blanks116(116, ' ');
  // After "#" these blanks fill the line up to character 130, so the keyword starts at 131 and the
  // line is ordinary text. In the case with 119 blanks the count starts after the prefix: 1 + 119
  // + 10 for "ENDCOMMENT" is exactly 130, so it is a directive and its prefix stays.
  const std::string blanks129(129, ' ');
  struct {
    const char* name;
    std::string index;
    std::string cleaned;  // empty: none left
    std::string tail;     // after the cleaning line
  } cases[] = {
      {"NOCOPY ending at the 130th character",
       "#COMMENT" + blanks116 + "NOCOPY" + std::string(200, 'x') + "\nx\n#ENDCOMMENT" +
           std::string(300, ' ') + "\ny\n",
       "y\n", report("out.idx", 3, 3, 0)},
      {"NOCOPY beyond it: a copyable block", "#COMMENT" + blanks116 + "  NOCOPY\nx\n#ENDCOMMENT\n",
       "#COMMENT" + blanks116 + "  NOCOPY\nx\n#ENDCOMMENT\n", report("out.idx", 0, 0, 0)},
      {"a keyword beyond it: no directive", "#" + blanks129 + "ENDCOMMENT\n",
       "#" + blanks129 + "ENDCOMMENT\n", report("out.idx", 0, 0, 0)},
      {"a prefix before such a line goes", "**NEW** #" + blanks129 + "COMMENT\n",
       "#" + blanks129 + "COMMENT\n", report("out.idx", 0, 0, 1)},
      {"a prefix before a directive in reach stays",
       "**NEW** #" + std::string(119, ' ') + "ENDCOMMENT\n",
       "**NEW** #" + std::string(119, ' ') + "ENDCOMMENT\n", report("out.idx", 0, 0, 0)},
      {"a long comment start inside a block",
       "#COMMENT\n#COMMENT NOCOPY " + std::string(500, 'x') + "\n", "", "Error: Nested comment\n"},
  };
  for (const auto& test : cases) {
    auto result = korsweep({"in.idx", "out.idx"}, {{"in.idx", test.index}});
    // An empty cleaned text marks the case that must fail: the status is then 1 and out.idx must
    // not exist, which is why it is left out of the expected files.
    EXPECT_EQ(result.status, test.cleaned.empty() ? 1 : 0) << test.name;
    Files expected{{"in.idx", test.index}};
    if (!test.cleaned.empty()) expected["out.idx"] = test.cleaned;
    EXPECT_EQ(result.files, expected) << test.name;
    EXPECT_EQ(result.output, kBanner + cleaning("in.idx") + test.tail) << test.name;
  }
}

// The index may be a pipe: it is read once, so a first line longer than the read buffer loses
// nothing, and the line end that ends it still sets the style.
TEST(CleanerContentsTest, PipeWithALongFirstLine) {
  // If the program exits early, writing to the pipe would otherwise kill the test process with
  // SIGPIPE. Ignored, the signal turns into a failed write, which ends the loop below and leaves
  // the checks to report the problem.
  signal(SIGPIPE, SIG_IGN);
  const std::string first(70000, 'P');
  // The first line is 70000 characters long, and its line end sets the style although the
  // following lines use another: LF in the first case turns the later CR LF into LF, and CR LF in
  // the second does the opposite. The second case also has a prefix on the long line, hence 2
  // partial removals.
  struct {
    std::string index;
    std::string cleaned;
    int partial;
  } cases[] = {
      {first + "\n**NEW** a.zip\r\nb\n", first + "\na.zip\nb\n", 1},
      {"**NEW** " + first + "\r\n**NEW** a.zip\n", first + "\r\na.zip\r\n", 2},
  };
  for (const auto& test : cases) {
    harness::ProgramRun run{{"pipe.idx", "out.idx"}};
    // The pipe has to exist before the program opens its index. The assertion returns from this
    // lambda alone, not from the test.
    run.prepare = [](const std::string& dir) {
      ASSERT_EQ(mkfifo((dir + "/pipe.idx").c_str(), 0600), 0);
    };
    run.whileRunning = [&](pid_t, const std::string& dir) {
      // The program opens its end when it gets there; until then there is no reader.
      int pipe = -1;
      // A non-blocking open for writing fails while a pipe has no reader, so it is retried every
      // 10 ms, up to 1000 times or about 10 seconds. A blocking open would hang the test for good
      // if the program never opened the pipe.
      for (int tries = 0; pipe < 0 && tries < 1000; ++tries) {
        pipe = open((dir + "/pipe.idx").c_str(), O_WRONLY | O_NONBLOCK);
        if (pipe < 0) usleep(10000);
      }
      ASSERT_GE(pipe, 0);
      // Clears O_NONBLOCK again, so that a full pipe makes write() wait for the reader instead of
      // failing and cutting the index short.
      fcntl(pipe, F_SETFL, 0);
      const char* at = test.index.data();
      std::size_t left = test.index.size();
      // write() may accept part of the data, so the position and the remainder advance by what was
      // actually taken.
      while (left != 0) {
        ssize_t put = write(pipe, at, left);
        if (put <= 0) break;
        at += put;
        left -= static_cast<std::size_t>(put);
      }
      // Closing the writing end is what gives the program its end of file; without it the program
      // would keep waiting for more input.
      close(pipe);
    };
    auto result = harness::runProgram(KORSWEEP_BINARY, run);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output,
              kBanner + cleaning("pipe.idx") + report("out.idx", 0, 0, test.partial));
    // The pipe itself does not appear among the files; out.idx is the one entry expected.
    EXPECT_EQ(result.files, (Files{{"out.idx", test.cleaned}}));
  }
}

// Memory stays the same whatever the length of a line: lines of 16 MiB are cleaned with 4 MiB of
// data space.
TEST(CleanerContentsTest, LongLinesNeedNoMoreMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer maps far more than the limit";
#endif
  const std::string line(16 << 20, 'x');
  // One long line is kept after losing its prefix and another is dropped inside a NOCOPY block, so
  // both paths must work without holding a line in memory. The block accounts for the 3 complete
  // lines, all in comments, and the prefix for the 1 partial.
  const std::string index = "**NEW** " + line + "\n#COMMENT NOCOPY\n" + line + "\n#ENDCOMMENT\nz\n";
  harness::ProgramRun run{{"in.idx", "out.idx"}, {{"in.idx", index}}};
  // The limit is set in the child so that it does not bind the test process, which holds several
  // strings of 16 MiB and more. A line is thus four times the data space allowed.
  run.inChild = [] {
    struct rlimit limit = {4 << 20, 4 << 20};
    setrlimit(RLIMIT_DATA, &limit);
  };
  auto result = harness::runProgram(KORSWEEP_BINARY, run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + cleaning("in.idx") + report("out.idx", 3, 3, 1));
  // Compared as a plain condition, because EXPECT_EQ would print both texts of 16 MiB on a
  // mismatch.
  EXPECT_TRUE(result.files["out.idx"] == line + "\nz\n");
}

TEST(CleanerContentsTest, CleaningErrorLeavesTheOutputAsItWas) {
  // One case for each way a block can be malformed: never closed, opened again while open, and
  // closed without having been opened. In the first and last, the fault comes after or without any
  // block that could be dropped, so the error must not depend on NOCOPY.
  struct {
    std::string index;
    std::string message;
  } cases[] = {
      {"a\n#COMMENT\nb\n", "Error: Unexpected end-of-file (unterminated comment)\n"},
      {"#COMMENT NOCOPY\n#COMMENT\n#ENDCOMMENT\n", "Error: Nested comment\n"},
      {"#ENDCOMMENT\n", "Error: Unexpected #ENDCOMMENT directive\n"},
  };
  for (const auto& test : cases) {
    // A named out-file that stood there before keeps its text; a new one is not made.
    auto named = korsweep({"in.idx", "out.idx"}, {{"in.idx", test.index}, {"out.idx", "old"}});
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.output, kBanner + cleaning("in.idx") + test.message);
    EXPECT_EQ(named.files, (Files{{"in.idx", test.index}, {"out.idx", "old"}}));
    auto fresh = korsweep({"in.idx", "out.idx"}, {{"in.idx", test.index}});
    EXPECT_EQ(fresh.files, (Files{{"in.idx", test.index}}));

    // In place, the error comes after the question has been answered, and the index must keep its
    // text with no temporary file left beside it.
    auto over = korsweep({"in.idx"}, {{"in.idx", test.index}}, "y\n");
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.output, kBanner + kQuestion + "\n" + cleaning("in.idx") + test.message);
    EXPECT_EQ(over.files, (Files{{"in.idx", test.index}}));
  }
}

// --- The overwrite question ---

TEST(CleanerOverwriteTest, Answers) {
  // Input is judged character by character, and each one that is neither Y nor N repeats the
  // question. "maybe" is asked three times, since m and a are rejected and y accepts. "what" is
  // asked five times: once at first and again after each of its four letters, the line end not
  // counting, until the input ends. End of input is a refusal with status 1, like "n".
  struct {
    const char* input;
    int status;
    std::string output;
    Files files;
  } cases[] = {
      {"Y\n",
       0,
       kQuestion + "\n" + cleaning("in.idx") + report("in.idx", 9, 8, 2),
       {{"in.idx", kCleaned}}},
      {"maybe\n",
       0,
       kQuestion + kQuestion + kQuestion + "\n" + cleaning("in.idx") + report("in.idx", 9, 8, 2),
       {{"in.idx", kCleaned}}},
      {"n\n", 1, kQuestion, {{"in.idx", kIndex}}},
      {"", 1, kQuestion + "\n", {{"in.idx", kIndex}}},
      {"what\n",
       1,
       kQuestion + kQuestion + kQuestion + kQuestion + kQuestion + "\n",
       {{"in.idx", kIndex}}},
  };
  for (const auto& test : cases) {
    auto result = korsweep({"in.idx"}, {{"in.idx", kIndex}}, test.input);
    EXPECT_EQ(result.status, test.status) << test.input;
    EXPECT_EQ(result.output, kBanner + test.output) << test.input;
    EXPECT_EQ(result.files, test.files) << test.input;
  }
}

// Another user's file under the old fixed temporary name is neither used nor touched.
TEST(CleanerOverwriteTest, PlantedTemporaryNameIsLeftAlone) {
  // The answer has no line end here; the single character is enough.
  auto result = korsweep({"in.idx"}, {{"in.idx", kIndex}, {kTemporary, "planted text\n"}}, "y");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.files, (Files{{"in.idx", kCleaned}, {kTemporary, "planted text\n"}}));
}

mode_t modeOf(const std::string& path) {
  // The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID and
  // sticky. A failed stat gives 0, which cannot match the 0604 the caller expects.
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The index file is replaced in one rename, so another link to it keeps the old text, and
// the replacement carries the old permission bits.
TEST(CleanerOverwriteTest, RenamesOverTheIndexAndKeepsItsPermissions) {
  harness::TempDir place;
  std::string index = place.file("in.idx");
  harness::writeFile(index, kIndex);
  // An unusual mode, unlikely to result from the defaults for a new file, so finding it afterwards
  // shows that it was carried over from the index.
  ASSERT_EQ(chmod(index.c_str(), 0604), 0);
  // The second link shares the inode of the index. Writing into the index directly would change
  // the text seen through keep.idx too, whereas a rename leaves the old inode to it.
  ASSERT_EQ(link(index.c_str(), place.file("keep.idx").c_str()), 0);
  auto result = korsweep({index}, {}, "y\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + kQuestion + "\n" + cleaning(index) + report(index, 9, 8, 2));
  EXPECT_EQ(result.files, Files{});  // no temporary file left
  EXPECT_EQ(harness::readFile(index), kCleaned);
  EXPECT_EQ(modeOf(index), 0604u);
  EXPECT_EQ(harness::readFile(place.file("keep.idx")), kIndex);
}

// The temporary file lies beside the index, so an index on another file system than the
// working directory is replaced like any other.
TEST(CleanerOverwriteTest, IndexOnAnotherFileSystemIsCleanedInPlace) {
  harness::TempDir scratch;
  std::string mountPoint = scratch.file("fs");
  ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
  // rename() cannot cross file systems, so this mount makes the run fail if the temporary file is
  // created in the working directory instead of beside the index.
  if (mount("korsweep-test", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  }
  std::string index = mountPoint + "/in.idx";
  harness::writeFile(index, kIndex);
  auto result = korsweep({index}, {{"here.txt", "x"}}, "y\n");
  // The tree has to be read before unmounting, since the contents of a tmpfs vanish with it. The
  // checks wait until after the unmount, and no assertion that could leave the test stands in
  // between, so the mount is not left behind.
  Files there = harness::readTree(mountPoint);
  umount2(mountPoint.c_str(), MNT_DETACH);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + kQuestion + "\n" + cleaning(index) + report(index, 9, 8, 2));
  EXPECT_EQ(there, (Files{{"in.idx", kCleaned}}));
  EXPECT_EQ(result.files, (Files{{"here.txt", "x"}}));
}

// Whatever stands under the old fixed temporary name stays as it is, and is never written
// through; the index is cleaned all the same.
TEST(CleanerOverwriteTest, OtherFilesUnderTheOldTemporaryNameAreLeftAlone) {
  struct {
    const char* name;
    // Creates the entry at the given path and returns whether that worked, leaving the reason in
    // errno. The links have relative targets, which resolve in the directory of the link, so
    // "victim.txt" means the file written beside it.
    std::function<bool(const std::string&)> plant;
  } cases[] = {
      {"symbolic link",
       [](const std::string& at) { return symlink("victim.txt", at.c_str()) == 0; }},
      {"dangling symbolic link",
       [](const std::string& at) { return symlink("nothing.txt", at.c_str()) == 0; }},
      {"pipe", [](const std::string& at) { return mkfifo(at.c_str(), 0644) == 0; }},
      {"directory", [](const std::string& at) { return mkdir(at.c_str(), 0755) == 0; }},
      {"device",
       [](const std::string& at) { return mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
  };
  std::string unmade;
  for (const auto& test : cases) {
    harness::TempDir place;
    std::string index = place.file("in.idx");
    harness::writeFile(index, kIndex);
    harness::writeFile(place.file("victim.txt"), "keep me\n");
    std::string planted = place.file(kTemporary);
    // errno is read straight after the failed call, before anything else can change it. A case
    // that lacks the privilege is noted and passed over, while any other failure counts against
    // the test.
    if (!test.plant(planted)) {
      // Only root may make a device node.
      if (errno == EPERM && geteuid() != 0) {
        unmade += std::string(unmade.empty() ? "" : ", ") + test.name;
      } else {
        ADD_FAILURE() << "cannot make a " << test.name << ": " << std::strerror(errno);
      }
      continue;
    }
    struct stat before;
    // lstat looks at the entry itself. stat would follow the symbolic link to victim.txt and would
    // fail on the dangling one.
    ASSERT_EQ(lstat(planted.c_str(), &before), 0);
    auto result = korsweep({index}, {}, "y\n");
    EXPECT_EQ(result.status, 0) << test.name;
    EXPECT_EQ(result.output, kBanner + kQuestion + "\n" + cleaning(index) + report(index, 9, 8, 2))
        << test.name;
    EXPECT_EQ(harness::readTree(place.path()),
              (Files{{"in.idx", kCleaned}, {"victim.txt", "keep me\n"}}))
        << test.name;
    struct stat after;
    ASSERT_EQ(lstat(planted.c_str(), &after), 0) << test.name;
    // The same inode number and mode mean the entry was not removed and made anew, nor changed in
    // type or permissions.
    EXPECT_EQ(after.st_ino, before.st_ino) << test.name;
    EXPECT_EQ(after.st_mode, before.st_mode) << test.name;
  }
  // Skipping waits until the loop is done, so the kinds that could be made have been checked by
  // then.
  if (!unmade.empty()) {
    GTEST_SKIP() << "not tried: " << unmade << " (a user who is not root cannot make one)";
  }
}

// --- Files that cannot be used ---

TEST(CleanerFaultsTest, IndexFileCannotBeOpened) {
  auto missing = korsweep({"none.idx", "out.idx"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output,
            kBanner + "open error: input file none.idx: No such file or directory\n");
  EXPECT_EQ(missing.files, Files{});

  // A directory as the index is refused before the "Cleaning" line, and the named out-file is not
  // created.
  auto directory = korsweep({"sub", "out.idx"}, {}, "", [](const std::string& dir) {
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  });
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.output, kBanner + "open error: input file sub: Is a directory\n");
  EXPECT_EQ(directory.files, Files{});

  // The question is asked before the index is opened, so a missing file is reported after the
  // answer.
  auto overwriteMissing = korsweep({"none.idx"}, {}, "y\n");
  EXPECT_EQ(overwriteMissing.status, 1);
  EXPECT_EQ(
      overwriteMissing.output,
      kBanner + kQuestion + "\n" + "open error: input file none.idx: No such file or directory\n");

  // Only a regular file is replaced.
  auto overwriteDirectory = korsweep({"sub"}, {}, "y\n", [](const std::string& dir) {
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  });
  EXPECT_EQ(overwriteDirectory.status, 1);
  EXPECT_EQ(overwriteDirectory.output,
            kBanner + kQuestion + "\n" + "open error: output file sub: Not a regular file\n");
  EXPECT_EQ(overwriteMissing.files, Files{});
}

TEST(CleanerFaultsTest, UnreadableIndexFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  auto result =
      korsweep({"in.idx", "out.idx"}, {{"in.idx", kIndex}}, "",
               [](const std::string& dir) { ASSERT_EQ(chmod((dir + "/in.idx").c_str(), 0), 0); });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, kBanner + "open error: input file in.idx: Permission denied\n");
}

TEST(CleanerFaultsTest, OutFileCannotBeCreated) {
  // The index opens, but the directory for the out-file does not exist. This is found before
  // cleaning starts, so neither the "Cleaning" line nor a report appears.
  auto result = korsweep({"in.idx", "nodir/out.idx"}, {{"in.idx", kIndex}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            kBanner + "open error: output file nodir/out.idx: No such file or directory\n");
  EXPECT_EQ(result.files, (Files{{"in.idx", kIndex}}));
}

TEST(CleanerFaultsTest, OutFileThatIsTheIndexFileIsRefused) {
  // Both links are made for every name tried, which is why hard.idx is expected each time. The
  // symbolic link is not listed among the files.
  auto links = [](const std::string& dir) {
    ASSERT_EQ(link((dir + "/in.idx").c_str(), (dir + "/hard.idx").c_str()), 0);
    ASSERT_EQ(symlink("in.idx", (dir + "/soft.idx").c_str()), 0);
  };
  // The same file is reached by its own name, another spelling of the path, a hard link and a
  // symbolic link. Comparing names would catch the first alone, so the refusal has to rest on the
  // identity of the file.
  for (const char* out : {"in.idx", "./in.idx", "hard.idx", "soft.idx"}) {
    auto result = korsweep({"in.idx", out}, {{"in.idx", kIndex}}, "", links);
    EXPECT_EQ(result.status, 1) << out;
    EXPECT_EQ(result.output, kBanner + "open error: output file " + out + " is the index file\n")
        << out;
    EXPECT_EQ(result.files, (Files{{"in.idx", kIndex}, {"hard.idx", kIndex}})) << out;
  }
  // Overwriting in place never meets the index under the temporary name: an index named like
  // the old fixed one, or with a hard link of that name, is cleaned like any other.
  auto itself = korsweep({kTemporary}, {{kTemporary, kIndex}}, "y\n");
  EXPECT_EQ(itself.status, 0);
  EXPECT_EQ(itself.files, (Files{{kTemporary, kCleaned}}));
  auto linked = korsweep({"in.idx"}, {{"in.idx", kIndex}}, "y\n", [](const std::string& dir) {
    ASSERT_EQ(link((dir + "/in.idx").c_str(), (dir + "/" + kTemporary).c_str()), 0);
  });
  EXPECT_EQ(linked.status, 0);
  // After the rename, in.idx is a new file, while the other link still holds the old inode and so
  // the uncleaned text.
  EXPECT_EQ(linked.files, (Files{{"in.idx", kCleaned}, {kTemporary, kIndex}}));
}

TEST(CleanerFaultsTest, WriteFailureIsReportedAndTheDeviceKept) {
  // Every write to /dev/full fails for lack of space. The error takes the place of the report, so
  // no counts are printed for output that was not written.
  auto result = korsweep({"in.idx", "/dev/full"}, {{"in.idx", kIndex}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, kBanner + cleaning("in.idx") +
                               "Error writing file /dev/full: No space left on device\n");
  EXPECT_EQ(result.files, (Files{{"in.idx", kIndex}}));
  struct stat info;
  ASSERT_EQ(stat("/dev/full", &info), 0);
  // The device must still be a character device: a failed output must not be deleted or replaced
  // by a regular file, which a run as root would have the rights to do.
  EXPECT_TRUE(S_ISCHR(info.st_mode));

  // After a filter error, the write failure is reported as well.
  auto both = korsweep({"in.idx", "/dev/full"}, {{"in.idx", "a\n#ENDCOMMENT\n"}});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.output, kBanner + cleaning("in.idx") +
                             "Error: Unexpected #ENDCOMMENT directive\n"
                             "Error writing file /dev/full: No space left on device\n");
}

TEST(CleanerFaultsTest, NullDeviceIsAnOutFileLikeAnyOther) {
  // The out-file may be a device: cleaning runs in full and reports the usual counts, though the
  // cleaned text is discarded.
  auto result = korsweep({"in.idx", "/dev/null"}, {{"in.idx", kIndex}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, kBanner + cleaning("in.idx") + report("/dev/null", 9, 8, 2));
  EXPECT_EQ(result.files, (Files{{"in.idx", kIndex}}));
}

}  // namespace
