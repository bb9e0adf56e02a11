#include "comparer/merging/name_key.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "comparer/merging/directory_comparison.h"

namespace korven {
namespace {

using namespace std::literals;

struct NamesCase {
  std::string_view a;
  std::string_view b;
  bool file;       // namesEqual
  bool directory;  // directoryNamesEqual
};

// The matcher's keys, folded many characters at a time, against the byte-by-byte fold, on names of
// every length up to past the 50 that count, of letters in both cases, '_', '-', NULs and bytes
// above 127.
TEST(NameKey, FoldsEachCharacterAsNamesEqualDoes) {
  const char bytes[] = "aAzZ`{@[_-^~\x7f\x80\xc1\xe1\xfa\xdf.19 \0";
  std::mt19937 random(41);
  for (int round = 0; round < 5000; ++round) {
    std::string name;
    size_t length = static_cast<size_t>(round % 56);
    for (size_t i = 0; i < length; ++i) {
      name += bytes[std::uniform_int_distribution<size_t>(0, sizeof bytes - 2)(random)];
    }
    std::string expected = name.substr(0, kMaxNameLength);
    for (char& c : expected) c = c == '_' ? '-' : toUpperAscii(c);
    char key[kNameKeyCapacity];
    std::memset(key, 'Q', sizeof key);
    ASSERT_EQ(nameKey(name, key), expected.size()) << name;
    ASSERT_EQ(std::string(key, expected.size()), expected) << name;
    ASSERT_EQ(std::string(key + expected.size(), 8), std::string(8, '\0')) << name;
  }
}

TEST(NamesEqual, FilesAndDirectories) {
  const NamesCase cases[] = {
      {"PUB/GAMES", "pub/games", true, true},
      {"DOS-UTIL", "DOS_UTIL", true, false},
      {"my_tool.zip", "MY-TOOL.ZIP", true, false},
      {"--", "__", true, false},
      {"A.B", "A-B", false, false},
      {"FOO.ZIP", "FOO.ZIPX", false, false},
      {"FOO.ZIPX", "FOO.ZIP", false, false},
      {"", "", true, true},
      {"", "A", false, false},
      {"\xe9T\xc9", "\xc9T\xc9", false, false},  // only a to z fold
      {"[A]", "{a}", false, false},
      {"@FOO", "FOO", false, false},
      // A NUL is a character like any other: names that differ only after it differ.
      {"A\0B"sv, "a\0b"sv, true, true},
      {"A\0B"sv, "A\0C"sv, false, false},
      {"A\0"sv, "A"sv, false, false},
      {"\0"sv, ""sv, false, false},
      {"X\0_"sv, "x\0-"sv, true, false},
  };
  for (const NamesCase& c : cases) {
    EXPECT_EQ(namesEqual(c.a, c.b), c.file) << c.a << " / " << c.b;
    EXPECT_EQ(directoryNamesEqual(c.a, c.b), c.directory) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace korven
