#include "cleaner/console.h"

#include <gtest/gtest.h>

#include "cleaner/cleaner_run.h"
#include "cleaner/memory_disk.h"

namespace korsweep {
namespace {

// Names reach the screen as typed, but a terminal gets their control characters as '?'.
TEST(ConsoleTest, ControlCharactersOfNamesOnATerminal) {
  const std::string name = "in\x1b]0;x\x07.idx";
  for (bool terminal : {false, true}) {
    MemoryDisk disk;
    disk.setTerminal(terminal);
    disk.addFile(name, "a.zip 1\n");
    EXPECT_EQ(runCleaner(disk, {name, "out\t.idx"}), 0);
    std::string shown = terminal ? "in?]0;x?.idx" : name;
    std::string out = terminal ? "out?.idx" : "out\t.idx";
    EXPECT_NE(disk.output().find("\nCleaning " + shown + " ...\nCleaned file is " + out + "\n"),
              std::string::npos)
        << disk.output();
    EXPECT_EQ(disk.output().find('\x1b') == std::string::npos, terminal);
  }
}

}  // namespace
}  // namespace korsweep
