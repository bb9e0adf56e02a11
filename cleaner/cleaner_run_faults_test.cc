// Faults the real file system cannot be made to show on demand: failing reads, writes,
// closes, renames and permission changes, on files in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/cleaner_run.h"
#include "cleaner/console_texts_test.h"
#include "cleaner/memory_disk.h"

namespace korsweep {
namespace {

using Operation = MemoryDisk::Operation;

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

// A realistic index, long enough that reads and writes move it in several pieces.
std::string bigIndex() {
  std::string text =
      "Index of ftp.example.org\r\n\r\n#COMMENT\r\nOne line per file.\r\n#ENDCOMMENT\r\n";
  for (int area = 0; area < 6; ++area) {
    if (area == 4) text += "** NEW DIRECTORY **\r\n";
    text += "Directory /pub/area" + std::to_string(area) + "\r\n";
    for (int file = 0; file < 14; ++file) {
      text += std::string(file % 5 == 3 ? "**NEW** " : "") + "FILE" + std::to_string(file) +
              ".ZIP   " + std::to_string(1000 + 37 * file) + "  1994-05-01  Archive\r\n";
      if (file % 6 == 1) text += "\tcontinued description\r\n";
    }
    text += "#COMMENT NOCOPY\r\n** Deleted or replaced files from directory /PUB/AREA" +
            std::to_string(area) + "\r\nOLD" + std::to_string(area) +
            ".ZIP  1  1993\r\n#ENDCOMMENT\r\n\r\n";
  }
  return text;
}

const std::string kBigIndex = bigIndex();

// Bare line feeds after a first line longer than the read buffer: finding its line end takes
// several reads, all before the output is opened.
std::string longFirstLine() {
  std::string text = std::string(70000, 'T') + "\n";
  for (char c : kBigIndex) {
    if (c != '\r') text += c;
  }
  return text;
}

// One of the runs the loops make fail: into an out-file, over the index, into a device.
struct FaultScene {
  enum Target { OutFile, Overwrite, Device } target;
  std::string index = kBigIndex;

  std::vector<std::string> arguments() const {
    if (target == Overwrite) return {"in.idx"};
    return {"in.idx", target == Device ? "tty" : "out.idx"};
  }
  std::string outputName() const {
    return target == Overwrite ? kTemporary : target == Device ? "tty" : "out.idx";
  }
  int run(MemoryDisk& disk) const {
    disk.addFile("in.idx", index, 0640);
    if (target == Device) disk.addDevice("tty", false);
    disk.setInput("y\n");
    disk.limitTransfer(1000);
    return runCleaner(disk, arguments());
  }
};

struct Outcome {
  int status = 0;
  std::string tail;     // the end of standard output; empty: the complete run's
  bool output = false;  // the cleaned text stays in the output file
};

// What the failure of trace[at], and of nothing else, leads to.
Outcome expectedOutcome(const FaultScene& scene,
                        const std::vector<std::pair<Operation, std::string>>& trace, size_t at) {
  auto [operation, name] = trace[at];
  const std::string output = scene.outputName();
  bool firstRead = true;
  for (size_t i = 0; i < at; ++i) firstRead = firstRead && trace[i].first != Operation::Read;
  bool index = name == "in.idx";
  switch (operation) {
    case Operation::Open:
      return {1, index ? "open error: input file in.idx\n"
                       : "open error: output file " + output + "\n"};
    case Operation::Stat:
      // Without its description the index file cannot be used; the output's matters only for
      // deleting it after a failure, and a stat of a file that does not exist yet changes nothing.
      if (index) return {1, "open error: input file in.idx\n"};
      return {};
    case Operation::Read:
      if (firstRead) return {1, "open error: input file in.idx\n"};
      return {1, "Cleaning in.idx ...\nError reading file in.idx\n"};
    case Operation::Write:
      return {1, "Cleaning in.idx ...\nError writing file " + output + "\n"};
    case Operation::Close:
      // Closing the index file, which was only read, cannot lose anything.
      if (index) return {};
      return {1, "Cleaning in.idx ...\nError writing file " + output + "\n"};
    case Operation::Chmod:
    case Operation::Rename:
      return {1, "Cleaning in.idx ...\nError overwriting input file!\n", true};
    case Operation::Unlink:
    case Operation::Any:
      break;
  }
  ADD_FAILURE() << "no removal in a run that succeeds";
  return {};
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool endsWithFailure(const std::string& output, const std::string& name) {
  for (const std::string& tail :
       {std::string("open error: input file in.idx\n"), "open error: output file " + name + "\n",
        std::string("Error reading file in.idx\n"), "Error writing file " + name + "\n",
        std::string("Error overwriting input file!\n")}) {
    if (endsWith(output, tail)) return true;
  }
  return false;
}

// Fails the Nth operation of the kind for N = 1, 2, ... until a run meets no fault; returns
// how many fault points the loop met.
int cleanerFaultLoop(const FaultScene& scene, Operation kind, bool fromThereOn) {
  MemoryDisk plain;
  EXPECT_EQ(scene.run(plain), 0);
  const std::string cleaned =
      plain.content(scene.target == FaultScene::Overwrite ? "in.idx" : scene.outputName());
  std::vector<std::pair<Operation, std::string>> trace;
  for (const auto& entry : plain.fileTrace()) {
    if (kind == Operation::Any || entry.first == kind) trace.push_back(entry);
  }
  const std::string output = scene.outputName();
  int met = 0;
  for (unsigned nth = 1;; ++nth) {
    MemoryDisk disk;
    disk.failFileOperation(kind, nth, fromThereOn);
    int status = scene.run(disk);
    if (!disk.faultMet()) {
      EXPECT_EQ(nth, trace.size() + 1) << "fault points not all met";
      break;
    }
    ++met;
    std::string where = std::string(fromThereOn ? "from " : "at ") + std::to_string(nth) +
                        " of kind " + std::to_string(static_cast<int>(kind)) + " on " +
                        trace[nth - 1].second + " into " + output;
    EXPECT_EQ(disk.openHandles(), 0) << where;
    EXPECT_EQ(disk.permissions("in.idx"), 0640u) << where;
    if (scene.target == FaultScene::Device) {
      EXPECT_TRUE(disk.exists("tty")) << where;
    }
    bool left = scene.target != FaultScene::Device && disk.exists(output);
    if (status == 0) {
      EXPECT_EQ(disk.output(), plain.output()) << where;
      EXPECT_EQ(disk.names(), plain.names()) << where;
      EXPECT_EQ(disk.content(scene.target == FaultScene::Overwrite ? "in.idx" : output), cleaned)
          << where;
    } else {
      EXPECT_EQ(disk.content("in.idx"), scene.index) << where;
      EXPECT_EQ(disk.output().find("Cleaned file is"), std::string::npos) << where;
    }
    if (!fromThereOn) {
      Outcome expected = expectedOutcome(scene, trace, nth - 1);
      EXPECT_EQ(status, expected.status) << where << disk.output();
      if (!expected.tail.empty()) {
        EXPECT_TRUE(endsWith(disk.output(), expected.tail)) << where << disk.output();
      }
      if (status != 0 && scene.target != FaultScene::Device) {
        EXPECT_EQ(left, expected.output) << where;
        if (expected.output) {
          EXPECT_EQ(disk.content(output), cleaned) << where;
        }
      }
      continue;
    }
    // From there on every later operation of the kind fails too; the run ends as for the first
    // failure that matters.
    if (status == 0) continue;
    EXPECT_EQ(status, 1) << where;
    EXPECT_TRUE(endsWithFailure(disk.output(), output)) << where << disk.output();
    if (!left) continue;
    // What may stay: the cleaned text after a failed replacement, or a file whose removal failed
    // or whose kind could not be told.
    bool replacement = endsWith(disk.output(), "Error overwriting input file!\n");
    bool undeletable = disk.faultMetOn(Operation::Unlink) || disk.faultMetOn(Operation::Stat);
    EXPECT_TRUE(undeletable || (replacement && disk.content(output) == cleaned)) << where;
  }
  return met;
}

// Whichever operation fails, once or from there on, the index file is either cleaned as asked
// or left exactly as it was, the run says what failed, no handle stays open, a device is never
// removed and no half-written output stays behind.
TEST(CleanerRunFaultsTest, EveryFailingFileOperation) {
  int points = 0;
  for (FaultScene::Target target :
       {FaultScene::OutFile, FaultScene::Overwrite, FaultScene::Device}) {
    for (Operation kind :
         {Operation::Any, Operation::Open, Operation::Read, Operation::Write, Operation::Close,
          Operation::Rename, Operation::Unlink, Operation::Stat, Operation::Chmod}) {
      for (bool fromThereOn : {false, true}) {
        points += cleanerFaultLoop({target}, kind, fromThereOn);
        if (target == FaultScene::OutFile) {
          points += cleanerFaultLoop({target, longFirstLine()}, kind, fromThereOn);
        }
      }
    }
  }
  std::printf("cleaner fault points covered: %d\n", points);
  ::testing::Test::RecordProperty("faultPoints", points);
  EXPECT_GT(points, 100);
}

}  // namespace
}  // namespace korsweep
