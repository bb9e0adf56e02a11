#include "comparer/files/input_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comparer/files/memory_disk.h"

namespace korven {
namespace {

using Operation = MemoryDisk::Operation;

// Every whole line of the file, and whether the read after the last one failed.
std::vector<std::string> wholeLines(InputFile& input) {
  std::vector<std::string> lines;
  std::string_view line;
  while (input.readLine(line)) lines.emplace_back(line);
  EXPECT_TRUE(line.empty());
  EXPECT_TRUE(input.failed());
  return lines;
}

struct LinesCase {
  const char* name;
  std::string file;
  std::vector<std::string> lines;
};

TEST(InputFile, ReadsLinesWhole) {
  const std::string huge(200000, 'h');  // longer than the read buffer
  const LinesCase cases[] = {
      {"LineFeeds", "a\nb\n", {"a", "b"}},
      {"CrLf", "a\r\nb\r\n", {"a", "b"}},
      {"CarriageReturnsDroppedAnywhere", "a\rb\r\r\nc\r", {"ab", "c"}},
      {"LoneCarriageReturnIsNoLine", "a\n\r", {"a"}},
      {"LastLineWithoutLineEnd", "a\nlast", {"a", "last"}},
      {"EmptyLines", "\n\r\n\n", {"", "", ""}},
      {"CtrlZEndsTheInput",
       "a\nb\x1a"
       "c\nd\n",
       {"a", "b"}},
      {"CtrlZFirst",
       "\x1a"
       "a\n",
       {}},
      {"NulIsACharacter", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {"ExactlyOneHundredThirty",
       std::string(130, 'x') + "\n" + "y\n",
       {std::string(130, 'x'), "y"}},
      {"LinesOfTheRuledLengthsAndTwice",
       std::string(129, 'a') + "\n" + std::string(131, 'b') + "\r\n" + std::string(259, 'c') +
           "\n" + std::string(260, 'd') + "\n" + std::string(261, 'e'),
       {std::string(129, 'a'), std::string(131, 'b'), std::string(259, 'c'), std::string(260, 'd'),
        std::string(261, 'e')}},
      {"LongerThanTheBuffer", "a\n" + huge + "\r\n" + huge + "\nz", {"a", huge, huge, "z"}},
  };
  for (const LinesCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto disk = std::make_unique<MemoryDisk>();
    disk->files["in"] = c.file;
    disk->readSize = 4096;
    auto input = std::make_unique<InputFile>(*disk, widestScan());
    ASSERT_TRUE(input->open("in"));
    EXPECT_EQ(wholeLines(*input), c.lines);
  }
}

// Runs of long lines and of short ones, so that buffer after buffer the usual lines are looked
// for with the scan for long lines and with the one for short lines, line ends at every place
// of the 128 bytes the first looks at.
TEST(InputFile, LinesOfEveryLengthWhateverTheScanBefore) {
  std::string file;
  std::vector<std::string> lines;
  for (int run = 0; run < 6; ++run) {
    for (size_t i = 0; i < 300; ++i) {
      size_t length = run % 2 == 0 ? 60 + (i * 37) % 140 : (i * 7) % 40;
      lines.emplace_back(length, static_cast<char>('a' + i % 26));
      file += lines.back() + (i % 3 == 0 ? "\r\n" : "\n");
    }
  }
  for (size_t readSize : {size_t{4096}, size_t{65536}}) {
    SCOPED_TRACE(readSize);
    auto disk = std::make_unique<MemoryDisk>();
    disk->files["in"] = file;
    disk->readSize = readSize;
    auto input = std::make_unique<InputFile>(*disk, widestScan());
    ASSERT_TRUE(input->open("in"));
    EXPECT_EQ(wholeLines(*input), lines);
  }
}

// The position after each line is the byte offset of the next one, carriage returns counted.
TEST(InputFile, PositionsAreByteOffsets) {
  auto disk = std::make_unique<MemoryDisk>();
  disk->files["in"] = "ab\r\n" + std::string(5000, 'x') + "\r\nc\n";
  auto input = std::make_unique<InputFile>(*disk, widestScan());
  ASSERT_TRUE(input->open("in"));
  std::string_view line;
  ASSERT_TRUE(input->readLine(line));
  EXPECT_EQ(input->position(), 4);
  ASSERT_TRUE(input->readLine(line));
  EXPECT_EQ(input->position(), 5006);
  input->seek(4);
  ASSERT_TRUE(input->readLine(line));
  EXPECT_EQ(line.size(), 5000u);
  EXPECT_EQ(input->lineNumberAt(5006), 3);
  EXPECT_EQ(input->lineNumberAt(0), 1);
}

// A read that fails in the middle of a line hands on nothing of it: the failure comes first.
TEST(InputFile, ReadFailureComesBeforeThePieceItCutShort) {
  for (size_t readSize : {size_t{7}, size_t{4096}}) {
    SCOPED_TRACE(readSize);
    auto disk = std::make_unique<MemoryDisk>();
    disk->files["in"] = "first\n" + std::string(10000, 'p') + "\nlast\n";
    disk->readSize = readSize;
    disk->failAt(Operation::Read, 2, false);
    auto input = std::make_unique<InputFile>(*disk, widestScan());
    ASSERT_TRUE(input->open("in"));
    std::string_view line;
    ASSERT_TRUE(input->readLine(line));
    EXPECT_EQ(line, "first");
    EXPECT_FALSE(input->readLine(line));
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(input->readError());
    EXPECT_FALSE(input->readLine(line));
  }
}

// The line-end style of a first line longer than the read buffer is found through the handle
// already open: the file is opened once, and the next read is where it was.
TEST(InputFile, FirstLineEndFoundThroughTheSameHandle) {
  struct StyleCase {
    std::string file;
    bool bare;
  };
  const std::string first(300000, 'f');
  const StyleCase cases[] = {
      {first + "\nsecond\r\n", true},
      {first + "\r\nsecond\n", false},
      {first, false},
      {first + "\x1a\n", false},
  };
  for (const StyleCase& c : cases) {
    auto disk = std::make_unique<MemoryDisk>();
    disk->files["in"] = c.file;
    auto input = std::make_unique<InputFile>(*disk, widestScan());
    ASSERT_TRUE(input->open("in"));
    EXPECT_EQ(input->firstLineEndIsBare(), c.bare);
    std::string_view line;
    ASSERT_TRUE(input->readLine(line));
    EXPECT_EQ(line, first);
    int opens = 0;
    for (const auto& [operation, name] : disk->trace) opens += operation == Operation::Open;
    EXPECT_EQ(opens, 1);
  }
}

}  // namespace
}  // namespace korven
