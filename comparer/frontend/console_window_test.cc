#include "comparer/frontend/console_window.h"

#include <gtest/gtest.h>

#include <memory>

#include "comparer/files/memory_disk.h"
#include "comparer/merging/directory_comparison.h"
#include "comparer/merging/merge_fixture.h"
#include "comparer/merging/merge_pass.h"

namespace korven {
namespace {

// A clock that stands still until the test moves it.
struct HandClock final : ProgressClock {
  TimePoint time;
  TimePoint now() override { return time; }
};

std::string shown(bool terminal) {
  MemoryDisk disk;
  OutputFile out(disk);
  out.attach(disk.standardOutput());
  HandClock clock;
  ConsoleWindow console(out, terminal, clock);
  console.write("OLD\t: ");
  console.clearScreen();
  int kept = console.column();
  console.showProgress(kept, "GAMES");
  console.showProgress(kept, "X\x1b]0;owned\x07");
  console.moveToColumn(kept);
  console.clearToEndOfRow();
  console.writeLine("done.");
  out.flush();
  return disk.output;
}

TEST(ConsoleWindow, TerminalRewritesTheProgressRowInPlace) {
  EXPECT_EQ(shown(true),
            "\x1b[H\x1b[2JOLD?: \r\x1b[6C\x1b[KGAMES\r\x1b[6C\x1b[KX?]0;owned?\r\x1b[6C\x1b[K"
            "done.\n");
}

TEST(ConsoleWindow, PlainOutputHasNoEscapesAndNoProgressNames) {
  EXPECT_EQ(shown(false), "OLD\t: done.\n");
}

// The first row is shown at once; the rows written less than the interval after the last one
// shown wait for the next flush, and the first row after it is shown at once again.
TEST(ConsoleWindow, ProgressRowReachesTheScreenWhenWritten) {
  MemoryDisk disk;
  OutputFile out(disk);
  out.attach(disk.standardOutput());
  HandClock clock;
  ConsoleWindow console(out, true, clock);
  console.write("OLD: ");
  console.showProgress(6, "GAMES");
  EXPECT_EQ(disk.output, "OLD: \r\x1b[5C\x1b[KGAMES");
  clock.time += ConsoleWindow::kProgressInterval - std::chrono::milliseconds(1);
  console.showProgress(6, "UTILS");
  EXPECT_EQ(disk.output, "OLD: \r\x1b[5C\x1b[KGAMES");
  clock.time += std::chrono::milliseconds(1);
  console.showProgress(6, "DOCS");
  EXPECT_EQ(disk.output, "OLD: \r\x1b[5C\x1b[KGAMES\r\x1b[5C\x1b[KUTILS\r\x1b[5C\x1b[KDOCS");
  clock.time += ConsoleWindow::kProgressInterval / 2;
  console.showProgress(6, "X");
  EXPECT_EQ(disk.output, "OLD: \r\x1b[5C\x1b[KGAMES\r\x1b[5C\x1b[KUTILS\r\x1b[5C\x1b[KDOCS");
  out.flush();
  EXPECT_EQ(disk.output,
            "OLD: \r\x1b[5C\x1b[KGAMES\r\x1b[5C\x1b[KUTILS\r\x1b[5C\x1b[KDOCS\r\x1b[5C\x1b[KX");
}

// Once the screen is cleared every line is shown when it ends; before, nothing is.
TEST(ConsoleWindow, LinesReachTheScreenOnceCleared) {
  MemoryDisk disk;
  OutputFile out(disk);
  out.attach(disk.standardOutput());
  HandClock clock;
  ConsoleWindow console(out, true, clock);
  console.writeLine("banner");
  EXPECT_EQ(disk.output, "");
  console.clearScreen();
  console.write("pass 1:");
  EXPECT_EQ(disk.output, "");
  console.endLine();
  EXPECT_EQ(disk.output, "\x1b[H\x1b[2Jbanner\npass 1:\n");
}

// On a terminal each name replaces the last on the row; the row is left cleared, the cursor
// where the names began.
TEST(MergeIndexesProgress, RewritesOneRowAndClearsIt) {
  HandClock clock;
  auto f = std::make_unique<MergeFixtureOn<ConsoleWindow>>(true, clock);
  f->disk.files["old"] = "";
  f->disk.files["newer"] = "Directory a\nDirectory bb\n";
  auto older = std::make_unique<InputFile>(f->disk, widestScan());
  auto newer = std::make_unique<InputFile>(f->disk, widestScan());
  ASSERT_TRUE(older->open("old"));
  ASSERT_TRUE(newer->open("newer"));
  ASSERT_EQ(readDirectoryTable(f->reading, *newer, f->newerTable), 0);
  compareDirectoryLists(f->newerTable, f->olderTable);
  f->consoleOutput.flush();
  f->disk.output.clear();
  f->console.write("pass 2: ");
  mergeIndexes(f->context, *older, *newer);
  f->consoleOutput.flush();
  EXPECT_EQ(f->disk.output, "pass 2: \r\x1b[8C\x1b[KA\r\x1b[8C\x1b[KBB\r\x1b[8C\x1b[K");
  EXPECT_EQ(f->console.column(), 9);
}

}  // namespace
}  // namespace korven

namespace korven {
namespace {

// A progress row ends one column before the terminal's edge, counted in characters: the name is
// cut at a character boundary, and a row whose text before the name is too long is cut too.
TEST(ConsoleWindow, ProgressRowsStopBeforeTheEdge) {
  MemoryDisk disk;
  OutputFile out(disk);
  out.attach(disk.standardOutput());
  HandClock clock;
  ConsoleWindow console(out, true, clock);
  console.beginProgressRow(12);
  console.write("OLD.IDX: ");
  int kept = console.column();
  console.showProgress(kept, "/PUB/LONG");
  console.showProgress(kept, "\xc3\xa9\xc3\xa9\xc3\xa9");
  console.moveToColumn(kept);
  console.clearToEndOfRow();
  console.writeLine("done.");
  console.beginProgressRow(8);
  console.write("LONGNAME: ");
  EXPECT_EQ(console.column(), 8);
  console.endLine();
  console.write("a row of no progress, longer than the terminal");
  out.flush();
  EXPECT_EQ(disk.output,
            "OLD.IDX: \r\x1b[9C\x1b[K/P\r\x1b[9C\x1b[K\xc3\xa9\xc3\xa9\r\x1b[9C\x1b[Kdo\n"
            "LONGNAM\na row of no progress, longer than the terminal");
}

}  // namespace
}  // namespace korven
