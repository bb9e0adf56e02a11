// Outputs named by a descriptor the programs were started with (/dev/stdout, /dev/fd/N,
// /proc/self/fd/N, a link to one), and standard output that cannot be written: a file the shell
// redirected there keeps what it held, console text and index arrive in the order written, a
// pipe without a reader and /dev/full make a run end with status 1 and leave its files written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

using Files = std::map<std::string, std::string>;
using harness::ProgramResult;
using harness::ProgramRun;

const std::string kSweepBanner = "\nKORSWEEP index-cleaner/KORVEN companion-program, version 2.1\n\n";
const std::string kJournal = "line 1 of the journal\nline 2 of the journal\n";

const std::string kOlder =
    "Directory /pub/games\r\n"
    "@CHESS21.ZIP   48213  1993-11-02  Chess\r\n"
    "^TETRIX.ZIP    20110  1993-06-14  Blocks\r\n";
const std::string kNewer =
    "Directory /pub/games\r\n"
    "CHESS22.ZIP    49990  1994-04-10  Chess\r\n"
    "TETRIX.ZIP     20110  1993-06-14  Blocks\r\n";
const std::string kMarked =
    "Directory /pub/games\r\n"
    "**NEW** CHESS22.ZIP    49990  1994-04-10  Chess\r\n"
    "#COMMENT NOCOPY\r\nOLD\r\n#ENDCOMMENT\r\n"
    "^TETRIX.ZIP     20110  1993-06-14  Blocks\r\n";
const std::string kCleaned =
    "Directory /pub/games\r\n"
    "CHESS22.ZIP    49990  1994-04-10  Chess\r\n"
    "^TETRIX.ZIP     20110  1993-06-14  Blocks\r\n";

std::string sweepReport(const std::string& shown) {
  return "Cleaned file is " + shown +
         "\nComplete lines removed: 3\n          -in comments: 3\n          -other:       0\n"
         "Partial lines removed:  1\n";
}

ProgramResult korsweep(const ProgramRun& run) {
  return harness::runProgram(KORSWEEP_BINARY, run);
}

ProgramResult korven(const ProgramRun& run) {
  return harness::runProgram(KORVEN_BINARY, run);
}

// In the child: the file of that name (in the working directory) opened for appending on the
// descriptor, as `N>>name` does.
void appendOn(const char* name, int descriptor) {
  int opened = open(name, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (opened < 0 || dup2(opened, descriptor) < 0) _exit(125);
  if (opened != descriptor) close(opened);
}

// The lines that end in CR LF (an index's) and the rest (the console's), each in its order.
void splitByLineEnd(const std::string& text, std::string& crLfLines, std::string& rest) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(at, end - at);
    (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0 ? crLfLines : rest) += line;
    at = end;
  }
}

// The cleaner's out-file on standard output, appended (`>>`) or not: the journal keeps its lines
// and gets the console text and the cleaned index in the order they were written.
TEST(DescriptorOutputs, CleanerOutFileOnStandardOutput) {
  const std::string expected = kSweepBanner + "Cleaning in.idx ..." + kCleaned + "\n" +
                               sweepReport("/dev/stdout");
  for (bool append : {true, false}) {
    ProgramRun run{{"in.idx", "/dev/stdout"}, {{"in.idx", kMarked}, {"journal.txt", kJournal}}};
    run.inChild = [append] {
      if (append) {
        appendOn("journal.txt", 1);
      } else {
        int opened = open("journal.txt", O_WRONLY | O_TRUNC);
        if (opened < 0 || dup2(opened, 1) < 0) _exit(125);
      }
    };
    ProgramResult result = korsweep(run);
    EXPECT_EQ(result.status, 0) << append;
    EXPECT_EQ(result.files,
              (Files{{"in.idx", kMarked}, {"journal.txt", (append ? kJournal : "") + expected}}))
        << append;
  }
}

// /dev/fd/N, /proc/self/fd/N and a link that leads to one are the descriptor itself: what it
// was redirected to is appended to, and the console goes its own way.
TEST(DescriptorOutputs, CleanerOutFileOnAnotherDescriptor) {
  for (std::string name : {"/dev/fd/5", "/proc/self/fd/5", "link"}) {
    ProgramRun run{{"in.idx", name}, {{"in.idx", kMarked}, {"journal.txt", kJournal}}};
    run.prepare = [](const std::string& dir) {
      ASSERT_EQ(symlink("/dev/fd/5", (dir + "/link").c_str()), 0);
    };
    run.inChild = [] { appendOn("journal.txt", 5); };
    ProgramResult result = korsweep(run);
    EXPECT_EQ(result.status, 0) << name;
    EXPECT_EQ(result.output, kSweepBanner + "Cleaning in.idx ...\n" + sweepReport(name)) << name;
    EXPECT_EQ(result.files, (Files{{"in.idx", kMarked}, {"journal.txt", kJournal + kCleaned}}))
        << name;
  }
}

// A descriptor that was not open at the start (here the one the index itself is opened on) is
// not opened: its open error, nothing written. One that holds the index is the index file.
TEST(DescriptorOutputs, CleanerDescriptorNotOpenAtStartOrTheIndex) {
  for (std::string name : {"/dev/fd/3", "/proc/self/fd/9"}) {
    ProgramRun run{{"in.idx", name}, {{"in.idx", kMarked}}};
    run.inChild = [] { close(3); };
    ProgramResult result = korsweep(run);
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.output,
              kSweepBanner + "open error: output file " + name + ": Bad file descriptor\n")
        << name;
    EXPECT_EQ(result.files, (Files{{"in.idx", kMarked}})) << name;
  }
  // Standard output closed at the start: the program's /dev/null there is none of the user's.
  ProgramRun closed{{"in.idx", "/dev/stdout"}, {{"in.idx", kMarked}}};
  closed.inChild = [] { close(1); };
  ProgramResult noOutput = korsweep(closed);
  EXPECT_EQ(noOutput.status, 1);
  EXPECT_EQ(noOutput.files, (Files{{"in.idx", kMarked}}));

  ProgramRun onIndex{{"in.idx", "/dev/fd/5"}, {{"in.idx", kMarked}}};
  onIndex.inChild = [] { appendOn("in.idx", 5); };
  ProgramResult result = korsweep(onIndex);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, kSweepBanner + "open error: output file /dev/fd/5 is the index file\n");
  EXPECT_EQ(result.files, (Files{{"in.idx", kMarked}}));
}

// The comparer's new index on standard output, appended to a journal: the journal keeps its
// lines, the index's lines (CR LF) and the console's (LF) are each those of a run into files, and
// the legend, written before the first pass, stands between the banner and that pass.
TEST(DescriptorOutputs, ComparerNewIndexAndLogOnDescriptors) {
  ProgramResult plain =
      korven({{"older.idx", "newer.idx", "out.idx", "out.log"}, {{"older.idx", kOlder}, {"newer.idx", kNewer}}});
  ASSERT_EQ(plain.status, 0) << plain.output;
  const std::string index = plain.files.at("out.idx");
  const std::string log = plain.files.at("out.log");
  auto console = [&](const std::string& indexShown, const std::string& logShown) {
    std::string text = plain.output;
    text.replace(text.find("OUT.IDX"), 7, indexShown);
    text.replace(text.find("OUT.LOG"), 7, logShown);
    return text;
  };

  ProgramRun onOutput{{"older.idx", "newer.idx", "/dev/stdout", "-L/dev/fd/5"},
                      {{"older.idx", kOlder}, {"newer.idx", kNewer}, {"journal.txt", kJournal}}};
  onOutput.inChild = [] {
    appendOn("journal.txt", 1);
    appendOn("log.txt", 5);
  };
  ProgramResult result = korven(onOutput);
  EXPECT_EQ(result.status, 0);
  ASSERT_EQ(result.files.count("journal.txt"), 1u);
  const std::string& journal = result.files.at("journal.txt");
  ASSERT_EQ(journal.compare(0, kJournal.size(), kJournal), 0) << journal;
  std::string indexLines, consoleLines;
  splitByLineEnd(journal.substr(kJournal.size()), indexLines, consoleLines);
  EXPECT_EQ(indexLines, index);
  EXPECT_EQ(consoleLines, console("/DEV/STDOUT", "/DEV/FD/5"));
  const std::string banner = "\nKORVEN FTP-index analyzer program, version 2.1\n\n";
  EXPECT_EQ(journal.substr(kJournal.size(), banner.size() + 17), banner + "#COMMENT NOCOPY\r\n");
  std::string logShown = log;
  logShown.replace(logShown.find("OUT.IDX"), 7, "/DEV/STDOUT");
  EXPECT_EQ(result.files.at("log.txt"), logShown);
  EXPECT_EQ(result.files.size(), 4u);

  // A descriptor not open at the start: the new index's open error; the log's is a log that
  // cannot be opened, and the run goes on.
  ProgramResult notOpen = korven({{"older.idx", "newer.idx", "/dev/fd/7"}, {{"older.idx", kOlder}, {"newer.idx", kNewer}}});
  EXPECT_EQ(notOpen.status, 1);
  EXPECT_TRUE(harness::endsWith(notOpen.output, "open error: output file /DEV/FD/7: Bad file descriptor\n"))
      << notOpen.output;
  ProgramResult logNotOpen = korven({{"older.idx", "newer.idx", "out.idx", "-L/proc/self/fd/7"},
                                     {{"older.idx", kOlder}, {"newer.idx", kNewer}}});
  EXPECT_EQ(logNotOpen.status, 0);
  EXPECT_NE(logNotOpen.output.find("Error opening log file, changes will not be logged.\n"
                                   "  /PROC/SELF/FD/7: Bad file descriptor\n"),
            std::string::npos)
      << logNotOpen.output;
  EXPECT_EQ(logNotOpen.files.at("out.idx"), index);
}

// Standard output a pipe whose reader has gone (`korven ... | head -1` once head has its line):
// the failed write is no signal, the run goes on and writes its files, and ends with status 1.
TEST(DescriptorOutputs, StandardOutputWithoutReader) {
  auto closedPipe = [] {
    ::signal(SIGPIPE, SIG_DFL);
    int ends[2];
    if (pipe(ends) != 0) _exit(125);
    close(ends[0]);
    dup2(ends[1], 1);
    close(ends[1]);
  };
  ProgramResult plain =
      korven({{"older.idx", "newer.idx", "out.idx", "out.log"}, {{"older.idx", kOlder}, {"newer.idx", kNewer}}});
  ProgramRun compare{{"older.idx", "newer.idx", "out.idx", "out.log"},
                     {{"older.idx", kOlder}, {"newer.idx", kNewer}}};
  compare.inChild = closedPipe;
  ProgramResult compared = korven(compare);
  EXPECT_EQ(compared.status, 1);
  EXPECT_EQ(compared.files, plain.files);

  ProgramRun sweep{{"in.idx", "out.idx"}, {{"in.idx", kMarked}, {"out.idx", "earlier\r\n"}}};
  sweep.inChild = closedPipe;
  ProgramResult swept = korsweep(sweep);
  EXPECT_EQ(swept.status, 1);
  EXPECT_EQ(swept.files, (Files{{"in.idx", kMarked}, {"out.idx", kCleaned}}));
}

// Standard output on /dev/full: the same, with nothing undone. A run that fails keeps its status.
TEST(DescriptorOutputs, StandardOutputOnAFullDevice) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full to write to";
  auto full = [] {
    int opened = open("/dev/full", O_WRONLY);
    if (opened < 0 || dup2(opened, 1) < 0) _exit(125);
  };
  ProgramResult plain =
      korven({{"older.idx", "newer.idx", "out.idx", "out.log"}, {{"older.idx", kOlder}, {"newer.idx", kNewer}}});
  ProgramRun compare{{"older.idx", "newer.idx", "out.idx", "out.log"},
                     {{"older.idx", kOlder}, {"newer.idx", kNewer}}};
  compare.inChild = full;
  ProgramResult compared = korven(compare);
  EXPECT_EQ(compared.status, 1);
  EXPECT_EQ(compared.files, plain.files);

  ProgramRun failing{{"older.idx", "newer.idx", "out.idx"},
                     {{"older.idx", kOlder}, {"newer.idx", "#ENDCOMMENT\r\n" + kNewer}}};
  failing.inChild = full;
  EXPECT_EQ(korven(failing).status, 255);

  ProgramRun sweep{{"in.idx", "out.idx"}, {{"in.idx", kMarked}}};
  sweep.inChild = full;
  ProgramResult swept = korsweep(sweep);
  EXPECT_EQ(swept.status, 1);
  EXPECT_EQ(swept.files, (Files{{"in.idx", kMarked}, {"out.idx", kCleaned}}));

  ProgramRun help{{"--help"}};
  help.inChild = full;
  EXPECT_EQ(korsweep(help).status, 1);
  EXPECT_EQ(korven(help).status, 1);
}

}  // namespace
