// A user who marks a new file by typing the mark at the start of its line, in front of the
// new-file marker ("@**NEW** STARS.ZIP"): the cleaner keeps the mark and drops the marker, and
// the comparer carries the mark onto the file next month, from the cleaned index or from the
// marked one itself.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/run_program.h"

namespace {

using Files = std::map<std::string, std::string>;

const std::string kMarkedByHand =
    "Directory /pub/games\r\n"
    "@**NEW** STARS.ZIP    31337  1994-05-20  Space shooter\r\n"
    "%**new** MAZE.ZIP     11040  1992-08-30  Maze generator\r\n"
    "^-**NEW** OLD.ZIP     100  1990-01-01  Fetched and deleted\r\n"
    "a b**NEW** NOT.ZIP    1  1994-01-01  A separator among the marks\r\n"
    "#@**NEW** NOT.ZIP    1  1994-01-01  Not a directive either\r\n"
    "12345678901**NEW** NOT.ZIP  1  1994-01-01  Eleven characters\r\n";
const std::string kCleaned =
    "Directory /pub/games\r\n"
    "@STARS.ZIP    31337  1994-05-20  Space shooter\r\n"
    "%MAZE.ZIP     11040  1992-08-30  Maze generator\r\n"
    "^-OLD.ZIP     100  1990-01-01  Fetched and deleted\r\n"
    "a b**NEW** NOT.ZIP    1  1994-01-01  A separator among the marks\r\n"
    "#@**NEW** NOT.ZIP    1  1994-01-01  Not a directive either\r\n"
    "12345678901**NEW** NOT.ZIP  1  1994-01-01  Eleven characters\r\n";
const std::string kNextMonth =
    "Directory /pub/games\r\n"
    "STARS.ZIP    31337  1994-05-20  Space shooter\r\n"
    "MAZE.ZIP     11040  1992-08-30  Maze generator\r\n"
    "OLD.ZIP     100  1990-01-01  Fetched and deleted\r\n"
    "a b**NEW** NOT.ZIP    1  1994-01-01  A separator among the marks\r\n"
    "#@**NEW** NOT.ZIP    1  1994-01-01  Not a directive either\r\n"
    "12345678901**NEW** NOT.ZIP  1  1994-01-01  Eleven characters\r\n";
const std::string kCarried =
    "Directory /pub/games\r\n"
    "@STARS.ZIP    31337  1994-05-20  Space shooter\r\n"
    "%MAZE.ZIP     11040  1992-08-30  Maze generator\r\n"
    "^-OLD.ZIP     100  1990-01-01  Fetched and deleted\r\n"
    "a b**NEW** NOT.ZIP    1  1994-01-01  A separator among the marks\r\n"
    "#@**NEW** NOT.ZIP    1  1994-01-01  Not a directive either\r\n"
    "12345678901**NEW** NOT.ZIP  1  1994-01-01  Eleven characters\r\n";

TEST(MarksBeforeTheMarker, CleanedKeptAndCarriedOver) {
  harness::ProgramResult cleaned = harness::runProgram(
      KORSWEEP_BINARY, {{"marked.idx", "clean.idx"}, {{"marked.idx", kMarkedByHand}}});
  EXPECT_EQ(cleaned.status, 0) << cleaned.output;
  EXPECT_EQ(cleaned.files["clean.idx"], kCleaned);
  EXPECT_NE(cleaned.output.find("Partial lines removed:  3\n"), std::string::npos)
      << cleaned.output;

  // Next month, from the cleaned index and from the marked one: the same marks carried, no file
  // new and none gone.
  for (const std::string& older : {kCleaned, kMarkedByHand}) {
    harness::ProgramResult compared = harness::runProgram(
        KORVEN_BINARY, {{"/D", "older.idx", "newer.idx", "out.idx", "changes.log"},
                        {{"older.idx", older}, {"newer.idx", kNextMonth}}});
    EXPECT_EQ(compared.status, 0) << compared.output;
    EXPECT_EQ(compared.files["out.idx"], kCarried) << older;
    EXPECT_NE(compared.output.find("0 new files, 0 files not found\n"), std::string::npos)
        << compared.output;
  }
}

// The same in a listing: the mark before the marker stands before the entry's mode.
TEST(MarksBeforeTheMarker, InAListing) {
  const std::string entry = "-rw-r--r--   1 ftp      ftp         31337 May 20 09:58 galaxy.zip\n";
  const std::string other = "-rw-r--r--   1 ftp      ftp         11040 Aug 30  1992 maze.zip\n";
  harness::ProgramResult compared =
      harness::runProgram(KORVEN_BINARY, {{"/D", "--ls", "older.txt", "newer.txt", "out.txt"},
                                          {{"older.txt", ".:\ntotal 1\n@**NEW** " + entry + other},
                                           {"newer.txt", ".:\ntotal 1\n" + entry + other}}});
  EXPECT_EQ(compared.status, 0) << compared.output;
  EXPECT_EQ(compared.files["out.txt"], ".:\ntotal 1\n@" + entry + other);
}

}  // namespace
