/*
 * Checks how a typed output name is resolved to the place it is written, and when two names count
 * as one file. Each test fills a MemoryDisk first, since findOutputTarget records what it finds at
 * the time of the call, then compares the resulting OutputTarget or error number.
 */
#include "comparer/files/output_target.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "comparer/files/memory_disk.h"

namespace korven {
namespace {

TEST(OutputTarget, WhereEachNameIsWritten) {
  struct Case {
    const char* name;
    int error;
    const char* finalFile;
    const char* directory;
    const char* lastComponent;
    bool direct;
    bool exists;
  };
  for (const Case& test : {
           Case{"new.idx", 0, "new.idx", ".", "new.idx", false, false},
           Case{"sub/new.idx", 0, "sub/new.idx", "sub", "new.idx", false, false},
           Case{"/new.idx", 0, "/new.idx", "/", "new.idx", false, false},
           Case{"old.idx", 0, "old.idx", ".", "old.idx", false, true},
           Case{"link.idx", 0, "sub/old.idx", "sub", "old.idx", false, true},
           Case{"chain.idx", 0, "sub/old.idx", "sub", "old.idx", false, true},
           Case{"dangling.idx", 0, "sub/later.idx", "sub", "later.idx", false, false},
           Case{"sub", 0, "sub", ".", "sub", true, true},
           Case{"device", 0, "device", ".", "device", true, true},
           // A descriptor is what it is open on.
           Case{"/dev/stdout", 0, "/dev/stdout", "/dev", "stdout", true, true},
           Case{"/proc/self/fd/1", 0, "/proc/self/fd/1", "/proc/self/fd", "1", true, true},
           Case{"/dev/fd/7", EBADF, "", "", "", true, false},
           Case{"to-dev.idx", 0, "/dev/null", "/dev", "null", true, false},
           Case{"", ENOENT, "", "", "", false, false},
           Case{"loop.idx", ELOOP, "", "", "", false, false},
       }) {
    MemoryDisk disk;
    disk.directories.insert("sub");
    disk.files["old.idx"] = "x";
    disk.files["sub/old.idx"] = "x";
    disk.files["device"] = "";
    disk.devices.insert("device");
    disk.links["link.idx"] = "sub/old.idx";
    // Takes two steps, link.idx and then sub/old.idx; both links lie in ".", so their texts are
    // used with no directory put in front.
    disk.links["chain.idx"] = "link.idx";
    disk.links["dangling.idx"] = "sub/later.idx";
    // The /dev/ prefix alone makes the target direct; the disk holds no such file, so exists stays
    // false.
    disk.links["to-dev.idx"] = "/dev/null";
    // Followed 40 times; the 41st lookup still finds a link and gives ELOOP.
    disk.links["loop.idx"] = "loop.idx";
    OutputTarget target;
    EXPECT_EQ(findOutputTarget(disk, test.name, target), test.error) << test.name;
    // A refused name leaves the target partly filled: /dev/fd/7 has set finalFile and direct, but
    // not directory, before EBADF.
    if (test.error != 0) continue;
    EXPECT_EQ(target.name, test.name);
    EXPECT_EQ(target.finalFile, test.finalFile) << test.name;
    EXPECT_EQ(target.directory, test.directory) << test.name;
    EXPECT_EQ(target.lastComponent, test.lastComponent) << test.name;
    EXPECT_EQ(target.direct, test.direct) << test.name;
    EXPECT_EQ(target.existing.exists, test.exists) << test.name;
  }
}

TEST(OutputTarget, NameThatCannotBeLookedAt) {
  MemoryDisk disk;
  // Only ENOENT means a name free to be created; another lookup error must come back unchanged.
  disk.failAt(MemoryDisk::Operation::Stat, 1, false);
  disk.faultError = EACCES;
  OutputTarget target;
  EXPECT_EQ(findOutputTarget(disk, "new.idx", target), EACCES);
}

TEST(OutputTarget, SameFinalFile) {
  MemoryDisk disk;
  disk.files["a.idx"] = "x";
  disk.links["b.idx"] = "a.idx";
  OutputTarget a, b, c, d;
  findOutputTarget(disk, "a.idx", a);
  findOutputTarget(disk, "b.idx", b);
  findOutputTarget(disk, "./c.idx", c);
  findOutputTarget(disk, "c.idx", d);
  EXPECT_TRUE(sameFinalFile(a, b));
  // Neither file exists, so the names decide: both split into "." and "c.idx".
  EXPECT_TRUE(sameFinalFile(c, d));
  // One exists and the other does not, which settles it before names are compared.
  EXPECT_FALSE(sameFinalFile(a, c));
}

}  // namespace
}  // namespace korven
