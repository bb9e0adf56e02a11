/*
 * Checks how loadHeaderPattern() splits a file's first line, "dirformat=", prefix, "%n", suffix,
 * into the two texts of a HeaderPattern. The tests with a table hand each case to expectLoad(),
 * which sets up a new in-memory disk and pattern, so no case sees another's state. The remaining
 * tests call the loader directly, for disk faults, real paths and a pattern kept over failed
 * loads. The expected results are 0 for a loaded pattern, -2 for a line that does not parse and -1
 * when nothing can be read.
 */
#include "comparer/reading/format_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "comparer/files/memory_disk.h"
#include "comparer/files/system_disk.h"
#include "tests/temp_dir.h"

namespace korven {
namespace {

// A case that is to fail leaves prefix and suffix empty, so it also checks that the load put
// nothing into a new pattern.
struct Case {
  std::optional<std::string> content;  // none: there is no such file
  int result;
  std::string prefix = "";
  std::string suffix = "";
};

// The texts are built from their lengths, not as C strings, so that a NUL inside a pattern is
// compared too. A failed ASSERT_EQ returns from this function only; the caller's loop goes on with
// the next case.
void expectLoad(const Case& c) {
  MemoryDisk disk;
  if (c.content) disk.files["fmt"] = *c.content;
  HeaderPattern pattern;
  SCOPED_TRACE(c.content ? '"' + *c.content + '"' : std::string("no file"));
  ASSERT_EQ(loadHeaderPattern(disk, "fmt", pattern), c.result);
  EXPECT_EQ(std::string(pattern.prefixText, static_cast<size_t>(pattern.prefixLength)), c.prefix);
  EXPECT_EQ(std::string(pattern.suffixText, static_cast<size_t>(pattern.suffixLength)), c.suffix);
  EXPECT_EQ(pattern.suffixLength, static_cast<int16_t>(c.suffix.size()));
}

TEST(LoadHeaderPattern, SplitsThePatternAtThePlaceholder) {
  // The limit of 80 characters includes "dirformat=": 10 + 60 + 2 for "%n" makes 72, which leaves
  // room for 8 of the 28 's'. With 68 'p' the placeholder ends exactly at 80.
  const std::string x60(60, 'x');
  const Case cases[] = {
      {"dirformat=Directory %n", 0, "Directory ", ""},
      {"dirformat=Directory %n:\n", 0, "Directory ", ":"},
      {"dirformat=%n:", 0, "", ":"},
      {"dirformat= %n", 0, " ", ""},
      {"dirformat=%n ", 0, "", " "},
      {"dirformat=\tAREA %n Files\t\n", 0, "\tAREA ", " Files\t"},
      {"dirformat=Area %n%n", 0, "Area ", "%n"},
      {"dirformat=a %n b % c %N", 0, "a ", " b % c %N"},
      // Carriage returns are dropped, a Ctrl-Z ends the text.
      {"dirformat=Dir %n:\r\n", 0, "Dir ", ":"},
      {"dirformat=Dir\r %n\r:\r", 0, "Dir ", ":"},
      {"dirformat=Dir %n:\x1a junk", 0, "Dir ", ":"},
      // Only the first line counts.
      {"dirformat=Dir %n\ndirformat=Area %n:\n", 0, "Dir ", ""},
      {"dirformat=Dir %n\n\xff\xfe garbage", 0, "Dir ", ""},
      // Only its first 80 characters are read.
      {"dirformat=" + x60 + "%n" + std::string(28, 's'), 0, x60, std::string(8, 's')},
      {"dirformat=" + x60 + "%n12345678\n", 0, x60, "12345678"},
      {"dirformat=" + std::string(68, 'p') + "%n", 0, std::string(68, 'p'), ""},
      {"dirformat=%n" + std::string(68, 's'), 0, "", std::string(68, 's')},
      // A NUL is a character of the pattern like any other.
      {std::string("dirformat=D\0 %n\0:", 17), 0, std::string("D\0 ", 3), std::string("\0:", 2)},
  };
  for (const Case& c : cases) expectLoad(c);
}

// A lone "%n" is refused because prefix and suffix may not both be empty. A blank first line gives
// -2 and not -1, as its newline was read. In the last case 10 + 69 makes 79, so just the "%" falls
// within the limit.
TEST(LoadHeaderPattern, RefusesALineThatDoesNotParse) {
  const Case cases[] = {
      {"DirFormat=%n:", -2},
      {"DIRFORMAT=%n:", -2},
      {" dirformat=%n:", -2},
      {"dirformat =%n:", -2},
      {"dirformat:%n:", -2},
      {"dirformat", -2},
      {"dirformat=", -2},
      {"dirformat=\n%n:", -2},
      {"dirformat=Directory", -2},
      {"dirformat=%N", -2},
      {"dirformat=%", -2},
      {"dirformat=100%% %n", -2},
      {"dirformat=%n", -2},
      {"dirformat=%n\r\n", -2},
      {"\n", -2},
      {"\r\n", -2},
      {"\ndirformat=%n:", -2},
      {"format=%n:\ndirformat=%n:", -2},
      // The placeholder lies beyond the 80 characters that are read.
      {"dirformat=" + std::string(69, 'x') + "%n", -2},
  };
  for (const Case& c : cases) expectLoad(c);
}

TEST(LoadHeaderPattern, FailsWhenNothingCanBeRead) {
  const Case cases[] = {
      {std::nullopt, -1},
      {"", -1},
      {"\x1a"
       "dirformat=%n:",
       -1},
  };
  for (const Case& c : cases) expectLoad(c);
}

TEST(LoadHeaderPattern, FailsWhenTheDiskFails) {
  for (uint64_t failAt : {1, 2}) {  // the open, the first read
    MemoryDisk disk;
    disk.files["fmt"] = "dirformat=%n:";
    disk.failAt(MemoryDisk::Operation::Any, failAt, false);
    HeaderPattern pattern;
    EXPECT_EQ(loadHeaderPattern(disk, "fmt", pattern), -1) << failAt;
    // Shows that the count reached a real operation, so the -1 is not due to something else.
    EXPECT_TRUE(disk.faultMet);
    EXPECT_EQ(pattern.prefixLength, 0);
    EXPECT_EQ(pattern.suffixLength, 0);
  }
}

TEST(LoadHeaderPattern, FailsOnADirectory) {
  harness::TempDir dir;
  HeaderPattern pattern;
  SystemDisk disk;
  EXPECT_EQ(loadHeaderPattern(disk, dir.path().c_str(), pattern), -1);
}

TEST(LoadHeaderPattern, ReadsARealFile) {
  harness::TempDir dir;
  harness::writeFile(dir.file("format.txt"), "dirformat=Area %n:\r\nrest\r\n");
  HeaderPattern pattern;
  SystemDisk disk;
  ASSERT_EQ(loadHeaderPattern(disk, dir.file("format.txt").c_str(), pattern), 0);
  EXPECT_STREQ(pattern.prefixText, "Area ");
  EXPECT_EQ(pattern.prefixLength, 5);
  EXPECT_STREQ(pattern.suffixText, ":");
  EXPECT_EQ(pattern.suffixLength, 1);
}

// A failed load leaves an earlier pattern as it was.
TEST(LoadHeaderPattern, KeepsThePatternOnFailure) {
  MemoryDisk disk;
  disk.files["good"] = "dirformat=Dir %n";
  disk.files["bad"] = "dirformat=%x";
  // All three loads share this pattern, so the checks at the end would notice if either kind of
  // failure, -2 or -1, had cleared or partly overwritten it.
  HeaderPattern pattern;
  ASSERT_EQ(loadHeaderPattern(disk, "good", pattern), 0);
  EXPECT_EQ(loadHeaderPattern(disk, "bad", pattern), -2);
  EXPECT_EQ(loadHeaderPattern(disk, "missing", pattern), -1);
  EXPECT_STREQ(pattern.prefixText, "Dir ");
  EXPECT_EQ(pattern.prefixLength, 4);
  EXPECT_EQ(pattern.suffixLength, 0);
}

}  // namespace
}  // namespace korven
