#include "comparer/frontend/console_window.h"

#include <gtest/gtest.h>

#include "comparer/reading/memory_disk.h"

namespace korven {
namespace {

std::string shown(bool terminal) {
  MemoryDisk disk;
  OutputFile out(disk);
  out.attach(disk.standardOutput());
  ConsoleWindow console(out, terminal);
  console.clearScreen();
  console.write("OLD: ");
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
  EXPECT_EQ(
      shown(true),
      "\x1b[H\x1b[2JOLD: \r\x1b[5C\x1b[KGAMES\r\x1b[5C\x1b[KX?]0;owned?\r\x1b[5C\x1b[Kdone.\n");
}

TEST(ConsoleWindow, PlainOutputHasNoEscapesAndNoProgressNames) {
  EXPECT_EQ(shown(false), "OLD: done.\n");
}

}  // namespace
}  // namespace korven
