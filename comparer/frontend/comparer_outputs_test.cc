// The comparer's outputs on files in memory: a replaced file's access ACL and user attributes,
// outputs that are standard output, a sticky directory of others, long names, the log's
// detail line.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "comparer/files/memory_disk.h"
#include "comparer/frontend/comparer_run.h"
#include "tests/run_program.h"

namespace korven {
namespace {

using Operation = MemoryDisk::Operation;
using Attributes = std::map<std::string, std::string>;

const std::string kAcl = "system.posix_acl_access";
const std::string kOlder = "Directory /pub/a\r\nA.ZIP 1\r\n";
const std::string kNewer = "Directory /pub/a\r\nA.ZIP 1\r\nB.ZIP 2\r\n";
const std::string kLogLost = "Error opening log file, changes will not be logged.\n";

int run(MemoryDisk& disk, std::vector<std::string> arguments) {
  disk.files["old.idx"] = kOlder;
  disk.files["new.idx"] = kNewer;
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return runComparer(static_cast<int>(argv.size()), argv.data(), disk);
}

// The new index and the log each take the access ACL and the user attributes of the file they
// replace, and nothing of another name space; a replaced file that had no ACL gets none from its
// directory's default, a new one gets the default.
TEST(ComparerOutputs, ReplacedFilesKeepTheirAccessAclAndUserAttributes) {
  MemoryDisk disk;
  disk.directories.insert("d");
  disk.defaultAcls["d"] = "default ACL";
  disk.files["d/out.idx"] = "earlier\r\n";
  disk.files["d/out.log"] = "earlier\r\n";
  disk.attributes["d/out.idx"] = {{kAcl, "the old ACL"}, {"user.note", "kept"}, {"trusted.x", "1"}};
  EXPECT_EQ(run(disk, {"old.idx", "new.idx", "d/out.idx", "-Ld/out.log"}), 0) << disk.output;
  EXPECT_EQ(disk.attributes["d/out.idx"],
            (Attributes{{kAcl, "the old ACL"}, {"user.note", "kept"}}));
  EXPECT_EQ(disk.attributes.count("d/out.log"), 0u);
  EXPECT_EQ(run(disk, {"old.idx", "new.idx", "d/new.idx"}), 0);
  EXPECT_EQ(disk.attributes["d/new.idx"], (Attributes{{kAcl, "default ACL"}}));
}

// An ACL that cannot be had or set: the new index's open error, or a log that cannot be opened,
// with the reason; a user attribute that cannot be copied is no error.
TEST(ComparerOutputs, AclThatCannotBeKept) {
  struct {
    Operation operation;
    uint64_t nth;
    bool log;
    int status;
  } cases[] = {
      {Operation::GetAttribute, 1, false, 1}, {Operation::SetAttribute, 1, false, 1},
      {Operation::GetAttribute, 1, true, 0},  {Operation::SetAttribute, 1, true, 0},
      {Operation::GetAttribute, 3, false, 0}, {Operation::SetAttribute, 2, false, 0},
  };
  for (const auto& test : cases) {
    MemoryDisk disk;
    std::string replaced = test.log ? "out.log" : "out.idx";
    disk.files[replaced] = "earlier\r\n";
    disk.attributes[replaced] = {{kAcl, "the old ACL"}, {"user.note", "kept"}};
    disk.failAt(test.operation, test.nth, false);
    disk.faultError = EOPNOTSUPP;
    EXPECT_EQ(run(disk, {"old.idx", "new.idx", "out.idx", "out.log"}), test.status) << disk.output;
    if (test.log) {
      EXPECT_NE(disk.output.find(kLogLost + "  OUT.LOG: Operation not supported\n"),
                std::string::npos)
          << disk.output;
      EXPECT_EQ(disk.files[replaced], "earlier\r\n");
    } else if (test.status == 1) {
      EXPECT_TRUE(harness::endsWith(disk.output,
                                    "open error: output file OUT.IDX: Operation not supported\n"));
      EXPECT_EQ(disk.files[replaced], "earlier\r\n");
    } else {
      EXPECT_EQ(disk.attributes[replaced].at(kAcl), "the old ACL");
    }
    for (const auto& [name, content] : disk.files) {
      EXPECT_TRUE(name.find(".T") == std::string::npos) << name << " left";
    }
  }
}

// The new index on standard output shares the console's stream: its lines come where they were
// written, after the banner and before the first pass, and no file is made.
TEST(ComparerOutputs, NewIndexOnStandardOutputInTheOrderWritten) {
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
    MemoryDisk disk;
    EXPECT_EQ(run(disk, {"/D", "old.idx", "new.idx", name}), 0) << disk.output;
    EXPECT_TRUE(disk.output.rfind("\nKORVEN FTP-index analyzer program, version 2.1\n\n"
                                  "Performing pass 1 (read pass):\n",
                                  0) == 0)
        << disk.output;
    EXPECT_NE(disk.output.find("Performing pass 2 (read/write pass):\nDirectory /pub/a\r\nA.ZIP "
                               "1\r\n**NEW** B.ZIP 2\r\ndone.\n"),
              std::string::npos)
        << disk.output;
    EXPECT_EQ(disk.files.size(), 2u);
  }
  MemoryDisk disk;
  EXPECT_EQ(run(disk, {"old.idx", "new.idx", "/dev/fd/4"}), 1);
  EXPECT_TRUE(
      harness::endsWith(disk.output, "open error: output file /DEV/FD/4: Bad file descriptor\n"));
}

// In a sticky directory that others may write, another user's link is not followed and
// another user's file not replaced; the directory owner's link is followed.
TEST(ComparerOutputs, StickyDirectoryOfOthers) {
  struct {
    const char* output;
    const char* tail;  // nullptr: written
  } cases[] = {
      {"tmp/theirs.lnk", "open error: output file TMP/THEIRS.LNK: Permission denied\n"},
      {"tmp/owners.lnk", nullptr},
      {"tmp/theirs.idx", "open error: output file TMP/THEIRS.IDX: Operation not permitted\n"},
  };
  for (const auto& test : cases) {
    MemoryDisk disk;
    disk.directories.insert("tmp");
    disk.modes["tmp"] = 01777;
    disk.owners["tmp"] = {0, 0};
    disk.files["tmp/target.idx"] = "earlier\r\n";
    disk.links["tmp/theirs.lnk"] = "target.idx";
    disk.owners["tmp/theirs.lnk"] = {2000, 2000};
    disk.links["tmp/owners.lnk"] = "target.idx";
    disk.owners["tmp/owners.lnk"] = {0, 0};
    disk.files["tmp/theirs.idx"] = "earlier\r\n";
    disk.owners["tmp/theirs.idx"] = {2000, 2000};
    int status = run(disk, {"old.idx", "new.idx", test.output});
    if (test.tail == nullptr) {
      EXPECT_EQ(status, 0) << disk.output;
      continue;
    }
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(harness::endsWith(disk.output, test.tail)) << disk.output;
    EXPECT_EQ(disk.files["tmp/target.idx"], "earlier\r\n");
    EXPECT_EQ(disk.files["tmp/theirs.idx"], "earlier\r\n");
  }
}

// A final name too long to take the temporary suffix lends its first NAME_MAX less 7 bytes.
TEST(ComparerOutputs, TemporaryNameOfALongFinalName) {
  MemoryDisk disk;
  disk.nameMaxBytes = 20;
  std::string name(20, 'n');
  EXPECT_EQ(run(disk, {"old.idx", "new.idx", name}), 0) << disk.output;
  EXPECT_EQ(disk.files.count(name), 1u);
  bool cut = false;
  for (const auto& [operation, traced] : disk.trace) {
    if (operation == Operation::Create) cut = traced.rfind(std::string(13, 'n') + ".T", 0) == 0;
  }
  EXPECT_TRUE(cut);
}

}  // namespace
}  // namespace korven
