#include "comparer/files/archive_library.h"

#include <gtest/gtest.h>

namespace korven {
namespace {

TEST(ArchiveLibrary, LoadsTheBuildsLibraryOnce) {
  std::string reason;
  const ArchiveLibrary* library = archiveLibrary(reason);
  ASSERT_NE(library, nullptr) << reason;
  EXPECT_EQ(archiveLibrary(reason), library);
  struct archive* archive = library->readNew();
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(library->supportXz(archive), ARCHIVE_OK);
  library->readFree(archive);
}

// The reason is the loader's, one line naming the library, for the open error it becomes.
TEST(ArchiveLibrary, MissingLibraryGivesTheLoadersReason) {
  ArchiveLibrary library;
  std::string reason;
  EXPECT_FALSE(loadArchiveLibrary("libkorven-missing.so.1", library, reason));
  EXPECT_NE(reason.find("libkorven-missing.so.1"), std::string::npos) << reason;
  EXPECT_EQ(reason.find('\n'), std::string::npos);
  EXPECT_EQ(library.readNew, nullptr);
}

}  // namespace
}  // namespace korven
