// The real binary in the surroundings a real run has: closed standard descriptors, a file-size
// limit, signals in the middle of a run, other runs at the same time, files that change under
// it, links and modes of the outputs. Every file left in the directory is compared whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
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

const std::string kBanner = "\nKORVEN FTP-index analyzer program, version 2.1\n\n";
const std::string kFailed = "Index file not generated, no log file generated\n";

const std::string kOlder =
    "Directory /pub/a\r\nOLD.ZIP  10  1994-05-01  Old archive\r\n@KEEP.ZIP  11  1994-05-01  "
    "Kept\r\n";
const std::string kNewer =
    "Directory /pub/a\r\nKEEP.ZIP  11  1994-05-01  Kept\r\nNEW.ZIP  12  1994-05-02  New "
    "archive\r\n";

std::string newIndex(const std::string& first, const std::string& second) {
  return "#COMMENT NOCOPY\r\nSpecial file indicators:\r\n@\t" + first + "\r\n%\t" + second +
         "\r\n#ENDCOMMENT\r\nDirectory /pub/a\r\n@KEEP.ZIP  11  1994-05-01  Kept\r\n**NEW** "
         "NEW.ZIP  12  1994-05-02  New archive\r\n#COMMENT NOCOPY\r\n** Deleted or replaced "
         "files from directory /PUB/A\r\nOLD.ZIP  10  1994-05-01  Old archive\r\n#ENDCOMMENT\r\n"
         "\r\n";
}

const std::string kLog =
    "KORVEN Log File\r\nInput files: OLD.IDX, NEW.IDX\r\nNew index file: OUT.IDX\r\n\r\n** New "
    "files in directory /PUB/A\r\nNEW.ZIP  12  1994-05-02  New archive\r\n\r\n** Deleted or "
    "replaced files from directory /PUB/A\r\nOLD.ZIP  10  1994-05-01  Old archive\r\n\r\n\r\n** "
    "Summary **\r\n   New directories: 0\r\n   Deleted directories: 0\r\n   New files: 1\r\n   "
    "Deleted files: 1\r\n";

const std::string kSucceeded =
    "Performing pass 1 (read pass):\nOLD.IDX: done.\nNEW.IDX: done.\nComparing directory lists "
    "... no differences encountered.\nPerforming pass 2 (read/write pass):\ndone.\n\nNew index "
    "written to file OUT.IDX\nLog written to file CHANGES.LOG\n1 directory in OLD.IDX, 1 "
    "directory in NEW.IDX\n(0 new directories, 0 directories not found)\n1 new file, 1 file not "
    "found\n";

const std::string kPrompts = "Enter descriptions for special characters:\n@   %   \n";

const std::vector<std::string> kArgs = {"/C@%", "old.idx", "new.idx", "out.idx", "changes.log"};

ProgramResult runKorven(ProgramRun run) {
  if (run.files.empty()) run.files = {{"old.idx", kOlder}, {"new.idx", kNewer}};
  if (run.args.empty()) run.args = kArgs;
  return harness::runProgram(KORVEN_BINARY, run);
}

// A descriptor closed at start is taken by no file of the run: with standard input closed the
// descriptions are empty (the older index is not read as them), and nothing written to a closed
// output lands in a file.
TEST(ComparerSurroundings, ClosedStandardDescriptors) {
  struct Case {
    const char* name;
    bool in, out, err;
  };
  for (const Case& test : {Case{"input", true, false, false}, Case{"output", false, true, false},
                           Case{"errors", false, false, true}, Case{"all", true, true, true}}) {
    ProgramRun run;
    run.input = "get next\nsome day\n";
    run.inChild = [test] {
      if (test.in) close(0);
      if (test.out) close(1);
      if (test.err) close(2);
    };
    ProgramResult result = runKorven(run);
    EXPECT_EQ(result.status, 0) << test.name;
    Files expected = {{"old.idx", kOlder},
                      {"new.idx", kNewer},
                      {"out.idx", test.in ? newIndex("", "") : newIndex("get next", "some day")},
                      {"changes.log", kLog}};
    EXPECT_EQ(result.files, expected) << test.name;
    EXPECT_EQ(result.output, test.out ? "" : kBanner + kPrompts + kSucceeded) << test.name;
    EXPECT_EQ(result.errors, "") << test.name;
  }
}

// With standard input closed, an older index longer than one read of it is not taken for the
// descriptions: the run is the one that an empty standard input gives.
TEST(ComparerSurroundings, ClosedInputWithALongOlderIndex) {
  std::string older = kOlder;
  for (int area = 0; area < 200; ++area) {
    older += "Directory /pub/area" + std::to_string(area) + "\r\n";
    for (int file = 0; file < 40; ++file)
      older += "FILE" + std::to_string(file) + ".ZIP  1000  1994-05-01  Archive\r\n";
  }
  ASSERT_GT(older.size(), 200000u);
  ProgramRun run;
  run.files = {{"old.idx", older}, {"new.idx", kNewer}};
  ProgramResult empty = runKorven(run);
  run.inChild = [] { close(0); };
  ProgramResult closed = runKorven(run);
  EXPECT_EQ(closed.status, 0);
  EXPECT_EQ(closed.output, empty.output);
  EXPECT_TRUE(closed.files == empty.files);
  EXPECT_EQ(closed.files["out.idx"].substr(0, 64), newIndex("", "").substr(0, 64));
}

// An index far over the file-size limit: the write fails and is reported, and nothing is left
// under the output names.
TEST(ComparerSurroundings, FileSizeLimit) {
  std::string big = "Directory /pub/a\r\n";
  for (int file = 0; file < 200; ++file) {
    big += "FILE" + std::to_string(file) + ".ZIP  1000  1994-05-01  Archive of the area\r\n";
  }
  ProgramRun run;
  run.files = {{"old.idx", big}, {"new.idx", big}};
  run.args = {"/D", "old.idx", "new.idx", "out.idx", "changes.log"};
  run.inChild = [] {
    struct rlimit limit = {2000, 2000};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  ProgramResult result = runKorven(run);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output, kBanner +
                               "Performing pass 1 (read pass):\nOLD.IDX: done.\nNEW.IDX: "
                               "done.\nComparing directory lists ... no differences "
                               "encountered.\nPerforming pass 2 (read/write pass):\ndone.\n"
                               "Error writing file OUT.IDX: File too large\n" +
                               kFailed);
  EXPECT_TRUE(result.files == (Files{{"old.idx", big}, {"new.idx", big}}));
}

}  // namespace
