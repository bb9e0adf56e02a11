#include "comparer/files/system_disk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace korven {
namespace {

// Temporary names are the directory, '/', the prefix and six letters; the signal handler's table
// holds four, and a fifth is refused with EMFILE until one is renamed or removed.
TEST(SystemDiskTest, TemporaryNamesAndTheirTable) {
  harness::TempDir dir;
  SystemDisk disk;
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) {
    std::string name;
    int handle = disk.createTemporary(dir.path(), "out.", 0600, name);
    ASSERT_GE(handle, 0) << i;
    EXPECT_TRUE(disk.close(handle));
    EXPECT_EQ(name.rfind(dir.path() + "/out.", 0), 0u) << name;
    EXPECT_EQ(name.size(), dir.path().size() + 11) << name;
    names.push_back(name);
  }
  std::string name;
  EXPECT_EQ(disk.createTemporary(dir.path(), "out.", 0600, name), -1);
  EXPECT_EQ(disk.lastError(), EMFILE);

  ASSERT_TRUE(disk.rename(names[0], dir.file("kept")));
  int handle = disk.createTemporary(dir.path(), "out.", 0600, name);
  ASSERT_GE(handle, 0);
  EXPECT_TRUE(disk.close(handle));
  names[0] = name;
  for (const std::string& each : names) EXPECT_TRUE(disk.unlink(each)) << each;
  EXPECT_EQ(harness::readTree(dir.path()).size(), 1u);
}

}  // namespace
}  // namespace korven
