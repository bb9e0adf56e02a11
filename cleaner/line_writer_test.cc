/*
 * Drives LineWriter against a disk in memory that can shorten transfers or fail a chosen call, and
 * checks the bytes that arrive and what close() reports.
 */
#include "cleaner/line_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "cleaner/memory_disk.h"

namespace korsweep {
namespace {

TEST(LineWriterTest, ShortWritesAndSmallBuffersLoseNothing) {
  for (std::size_t limit : {0, 1, 3}) {
    // Size 1 sends each text straight through, 4 mixes buffered and direct writes, and 1024 holds
    // all 17 bytes until close().
    for (std::size_t bufferSize : {1, 4, 1024}) {
      MemoryDisk disk;
      disk.limitTransfer(limit);
      int handle = disk.openForWriting("out");
      LineWriter writer(disk, handle, LineEnd::CrLf, bufferSize);
      writer.writeLine("first");
      writer.write("sec");
      writer.writeLine("ond");
      writer.endLine();
      EXPECT_TRUE(writer.close());
      EXPECT_EQ(disk.content("out"), "first\r\nsecond\r\n\r\n") << limit << " " << bufferSize;
    }
  }
}

TEST(LineWriterTest, FailureIsKeptAndReportedAtClose) {
  MemoryDisk disk;
  int handle = disk.openForWriting("out");
  disk.failCall(MemoryDisk::Operation::Write, 1);
  LineWriter writer(disk, handle, LineEnd::Lf, 4);
  writer.writeLine("abcdef");  // larger than the buffer: written through, and fails
  // Dropped before it reaches the buffer, so close() has nothing left to send and returns false
  // from the remembered failure alone.
  writer.writeLine("x");
  EXPECT_TRUE(writer.failed());
  EXPECT_FALSE(writer.close());
  EXPECT_EQ(disk.content("out"), "");
  EXPECT_EQ(disk.calls(MemoryDisk::Operation::Write), 1u);  // nothing tried after the failure
}

TEST(LineWriterTest, FailedCloseIsReported) {
  MemoryDisk disk;
  int handle = disk.openForWriting("out");
  disk.failCall(MemoryDisk::Operation::Close, 1);
  LineWriter writer(disk, handle, LineEnd::Lf);
  writer.writeLine("x");
  // The flush inside succeeds here, so the false comes from the disk's close.
  EXPECT_FALSE(writer.close());
  EXPECT_EQ(disk.openHandles(), 0);
}

}  // namespace
}  // namespace korsweep
