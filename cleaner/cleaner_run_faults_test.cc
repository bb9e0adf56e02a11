// Faults the real file system cannot be made to show on demand: failing reads, writes,
// closes, renames and permission changes, on files in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/cleaner_run.h"
#include "cleaner/memory_disk.h"

namespace korsweep {
namespace {

using Operation = MemoryDisk::Operation;

const std::string kBanner = "\nKORSWEEP index-cleaner/KORVEN companion-program, version 2.1\n\n";
const std::string kQuestion = "Overwrite input file (Y|N)? ";
const std::string kTemporary = "KORSWEEP.$$$";
const std::string kIndex = "a\n**NEW** b\n#COMMENT NOCOPY\nc\n#ENDCOMMENT\n";
const std::string kCleaned = "a\nb\n";
const std::string kReport =
    "Cleaned file is in.idx\n"
    "Complete lines removed: 3\n"
    "          -in comments: 3\n"
    "          -other:       0\n"
    "Partial lines removed:  1\n";

struct Scene {
  MemoryDisk disk;
  explicit Scene(const std::string& index = kIndex, unsigned permissions = 0640) {
    disk.addFile("in.idx", index, permissions);
    disk.setInput("y\n");
  }
  int run(std::vector<std::string> arguments) { return runCleaner(disk, std::move(arguments)); }
};

TEST(CleanerRunFaultsTest, FirstReadFailingIsAnOpenError) {
  Scene setup;
  setup.disk.failAt(Operation::Read, 1);
  EXPECT_EQ(setup.run({"in.idx", "out.idx"}), 1);
  EXPECT_EQ(setup.disk.output(), kBanner + "open error: input file in.idx\n");
  EXPECT_FALSE(setup.disk.exists("out.idx"));
  EXPECT_EQ(setup.disk.openHandles(), 0);
}

TEST(CleanerRunFaultsTest, LaterReadErrorIsNotTheEnd) {
  // Inside an open block too: the error is reported, not an unterminated comment.
  for (const std::string& index : {kIndex, std::string("#COMMENT\nx\n")}) {
    Scene setup(index);
    setup.disk.failAt(Operation::Read, 2);  // the one that would have found the end
    EXPECT_EQ(setup.run({"in.idx", "out.idx"}), 1);
    EXPECT_EQ(setup.disk.output(), kBanner + "Cleaning in.idx ...\nError reading file in.idx\n");
    EXPECT_EQ(setup.disk.names(), std::vector<std::string>{"in.idx"});
    EXPECT_EQ(setup.disk.content("in.idx"), index);
  }
}

TEST(CleanerRunFaultsTest, WriteOrCloseFailureDeletesTheOutput) {
  for (Operation operation : {Operation::Write, Operation::Close}) {
    Scene named;
    named.disk.failOn(operation, "out.idx");
    EXPECT_EQ(named.run({"in.idx", "out.idx"}), 1);
    EXPECT_EQ(named.disk.output(), kBanner + "Cleaning in.idx ...\nError writing file out.idx\n");
    EXPECT_EQ(named.disk.names(), std::vector<std::string>{"in.idx"});

    Scene over;
    over.disk.failOn(operation, kTemporary);
    EXPECT_EQ(over.run({"in.idx"}), 1);
    EXPECT_EQ(over.disk.output(), kBanner + kQuestion + "\n" +
                                      "Cleaning in.idx ...\nError writing file KORSWEEP.$$$\n");
    EXPECT_EQ(over.disk.names(), std::vector<std::string>{"in.idx"});
    EXPECT_EQ(over.disk.content("in.idx"), kIndex);
    EXPECT_EQ(over.disk.calls(Operation::Rename), 0u);
  }
}

TEST(CleanerRunFaultsTest, FailedWriteToADeviceLeavesTheDevice) {
  Scene setup;
  setup.disk.addDevice("full", true);
  EXPECT_EQ(setup.run({"in.idx", "full"}), 1);
  EXPECT_EQ(setup.disk.output(), kBanner + "Cleaning in.idx ...\nError writing file full\n");
  EXPECT_TRUE(setup.disk.exists("full"));
  EXPECT_EQ(setup.disk.calls(Operation::Unlink), 0u);
}

TEST(CleanerRunFaultsTest, OverwriteKeepsPermissions) {
  Scene setup(kIndex, 0604);
  EXPECT_EQ(setup.run({"in.idx"}), 0);
  EXPECT_EQ(setup.disk.output(), kBanner + kQuestion + "\n" + "Cleaning in.idx ...\n" + kReport);
  EXPECT_EQ(setup.disk.names(), std::vector<std::string>{"in.idx"});
  EXPECT_EQ(setup.disk.content("in.idx"), kCleaned);
  EXPECT_EQ(setup.disk.permissions("in.idx"), 0604u);
  EXPECT_EQ(setup.disk.calls(Operation::Unlink), 0u);  // replaced by the rename alone
}

TEST(CleanerRunFaultsTest, FailedReplacementLeavesTheIndexAndTheCleanedText) {
  for (Operation operation : {Operation::Rename, Operation::Chmod}) {
    Scene setup;
    setup.disk.failAt(operation, 1);
    EXPECT_EQ(setup.run({"in.idx"}), 1);
    EXPECT_EQ(setup.disk.output(),
              kBanner + kQuestion + "\n" + "Cleaning in.idx ...\nError overwriting input file!\n");
    EXPECT_EQ(setup.disk.content("in.idx"), kIndex);
    EXPECT_EQ(setup.disk.content(kTemporary), kCleaned);
  }
}

TEST(CleanerRunFaultsTest, StaleTemporaryLinkOrDeviceIsNeverWrittenThrough) {
  Scene link;
  link.disk.addFile("victim", "keep");
  link.disk.addSymlink(kTemporary, "victim");
  EXPECT_EQ(link.run({"in.idx"}), 1);
  EXPECT_EQ(link.disk.output(),
            kBanner + kQuestion + "\n" + "open error: output file " + kTemporary + "\n");
  EXPECT_EQ(link.disk.content("victim"), "keep");
  EXPECT_EQ(link.disk.content("in.idx"), kIndex);

  Scene device;
  device.disk.addDevice(kTemporary, false);
  EXPECT_EQ(device.run({"in.idx"}), 1);
  EXPECT_TRUE(device.disk.exists(kTemporary));
  EXPECT_EQ(device.disk.content(kTemporary), "");
}

// Whichever single operation fails, the index file is either cleaned as asked or left
// exactly as it was, and no handle stays open.
TEST(CleanerRunFaultsTest, NoSingleFailureDamagesTheIndex) {
  for (bool overwrite : {true, false}) {
    std::vector<std::string> arguments = {"in.idx"};
    if (!overwrite) arguments.push_back("out.idx");
    Scene clean;
    ASSERT_EQ(clean.run(arguments), 0);
    unsigned operations = clean.disk.calls(Operation::Any);
    for (unsigned nth = 1; nth <= operations; ++nth) {
      Scene setup;
      setup.disk.failAt(Operation::Any, nth);
      int status = setup.run(arguments);
      std::string where =
          (overwrite ? "overwrite, operation " : "out-file, operation ") + std::to_string(nth);
      EXPECT_EQ(setup.disk.openHandles(), 0) << where;
      EXPECT_EQ(setup.disk.permissions("in.idx"), 0640u) << where;
      if (status == 0) {
        EXPECT_EQ(setup.disk.content(overwrite ? "in.idx" : "out.idx"), kCleaned) << where;
        EXPECT_FALSE(setup.disk.exists(kTemporary)) << where;
      } else {
        EXPECT_EQ(status, 1) << where;
        EXPECT_EQ(setup.disk.content("in.idx"), kIndex) << where;
      }
    }
  }
}

}  // namespace
}  // namespace korsweep
