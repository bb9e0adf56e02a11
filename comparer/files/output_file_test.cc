#include "comparer/files/output_file.h"

#include <gtest/gtest.h>

#include <string>

#include "comparer/files/memory_disk.h"

namespace korven {
namespace {

// Line ends of both kinds after pieces of every length, across the buffer's end several times,
// come out as the text put together by hand.
TEST(OutputFile, LineEndsAfterPiecesOfEveryLength) {
  for (bool bare : {false, true}) {
    MemoryDisk disk;
    OutputFile out(disk);
    ASSERT_TRUE(out.create("out"));
    out.useBareLineFeeds(bare);
    std::string expected;
    for (int round = 0; expected.size() < 3 * 65536 + 100; ++round) {
      std::string piece(static_cast<size_t>(round * 7 % 41), static_cast<char>('A' + round % 26));
      out.write(piece);
      out.endLine();
      if (round % 3 == 0) out.endLine();
      expected += piece + (bare ? "\n" : "\r\n");
      if (round % 3 == 0) expected += bare ? "\n" : "\r\n";
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(disk.files["out"], expected) << bare;
  }
}

// A replaced file keeps its mode, and its owner and group where the process may set them; a
// set-ID bit stays only with the owner or group it goes with, the sticky bit always.
TEST(OutputFile, ReplacementKeepsModeOwnerAndGroup) {
  struct Case {
    const char* what;
    uid_t user;  // the process
    uid_t owner;
    gid_t group;
    unsigned mode;
    unsigned keptMode;
    uid_t keptOwner;
    gid_t keptGroup;
  };
  for (const Case& test : {
           Case{"own file", 1000, 1000, 1000, 06755, 06755, 1000, 1000},
           Case{"own file, foreign group", 1000, 1000, 50, 06755, 04755, 1000, 1000},
           Case{"foreign owner, own group", 1000, 7, 1000, 06755, 02755, 1000, 1000},
           Case{"foreign owner and group", 1000, 7, 50, 07755, 01755, 1000, 1000},
           Case{"as root", 0, 7, 50, 06755, 06755, 7, 50},
       }) {
    MemoryDisk disk;
    disk.user = test.user;
    disk.files["out"] = "earlier";
    disk.modes["out"] = test.mode;
    disk.owners["out"] = {test.owner, test.group};
    OutputTarget target;
    ASSERT_EQ(findOutputTarget(disk, "out", target), 0);
    OutputFile out(disk);
    ASSERT_EQ(out.open(target), 0) << test.what;
    out.writeLine("new");
    ASSERT_TRUE(out.close());
    EXPECT_EQ(disk.files["out"], "earlier") << test.what;
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(disk.files, (std::map<std::string, std::string>{{"out", "new\r\n"}})) << test.what;
    EXPECT_EQ(disk.modes["out"], test.keptMode) << test.what;
    EXPECT_EQ(disk.owners["out"].first, test.keptOwner) << test.what;
    EXPECT_EQ(disk.owners["out"].second, test.keptGroup) << test.what;
  }
}

TEST(OutputFile, NewFileTakesTheUsualModeAndAbandonLeavesNothing) {
  MemoryDisk disk;
  disk.umask = 027;
  OutputTarget target;
  ASSERT_EQ(findOutputTarget(disk, "out", target), 0);
  {
    OutputFile out(disk);
    ASSERT_EQ(out.open(target), 0);
    EXPECT_TRUE(out.throughTemporary());
    out.writeLine("half");
    out.abandon();
    EXPECT_TRUE(disk.files.empty());
  }
  OutputFile out(disk);
  ASSERT_EQ(out.open(target), 0);
  ASSERT_TRUE(out.close());
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(disk.modes["out"], 0640u);
  // One that is neither committed nor abandoned goes with its object.
  {
    OutputFile later(disk);
    ASSERT_EQ(later.open(target), 0);
    later.writeLine("never committed");
  }
  EXPECT_EQ(disk.files, (std::map<std::string, std::string>{{"out", ""}}));
}

}  // namespace
}  // namespace korven
