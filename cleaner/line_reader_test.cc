#include "cleaner/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleaner/memory_disk.h"

namespace korsweep {
namespace {

using Lines = std::vector<std::string>;

const std::string k130(130, 'x');

struct Source {
  MemoryDisk disk;
  int handle;
  explicit Source(const std::string& content, std::size_t transferLimit = 0) {
    disk.addFile("in", content);
    disk.limitTransfer(transferLimit);
    handle = disk.openForReading("in");
  }
};

Lines readAll(LineReader& reader) {
  Lines lines;
  LineBuffer line;
  while (reader.readLine(line)) lines.emplace_back(line.view());
  return lines;
}

struct PieceCase {
  const char* name;
  std::string input;
  Lines expected;
};

// Every case is read through buffers and transfers of many sizes, so that a line end, a
// carriage return or a piece boundary falls on every position of a read.
TEST(LineReaderTest, PiecesCarriageReturnsAndCtrlZ) {
  const PieceCase cases[] = {
      {"empty", "", {}},
      {"one line", "a\n", {"a"}},
      {"last line without line end", "a\nb", {"a", "b"}},
      {"carriage returns dropped", "a\r\nb\rc\r\n", {"a", "bc"}},
      {"trailing carriage return", "abc\r", {"abc"}},
      {"empty lines", "\n\r\n\n", {"", "", ""}},
      {"exactly 130", k130 + "\n", {k130, ""}},
      {"exactly 130 with CR LF", k130 + "\r\n", {k130, ""}},
      {"exactly 130 at the end", k130, {k130}},
      {"200 characters",
       std::string(200, 'y') + "\nz\n",
       {std::string(130, 'y'), std::string(70, 'y'), "z"}},
      {"exactly 260", std::string(260, 'x') + "\n", {k130, k130, ""}},
      {"CR not counted", std::string(129, 'x') + "\rab\n", {std::string(129, 'x') + "a", "b"}},
      {"Ctrl-Z ends the input",
       "a\nb\x1a"
       "c\nd\n",
       {"a", "b"}},
      {"Ctrl-Z first",
       "\x1a"
       "a\n",
       {}},
      {"NUL is a character", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (std::size_t bufferSize : {1, 2, 3, 7, 129, 131, 4096}) {
    for (std::size_t limit : {0, 1, 5}) {
      for (const PieceCase& test : cases) {
        Source source(test.input, limit);
        LineReader reader(source.disk, source.handle, bufferSize);
        ASSERT_TRUE(reader.start());
        EXPECT_EQ(readAll(reader), test.expected)
            << test.name << ", buffer " << bufferSize << ", transfer " << limit;
        EXPECT_FALSE(reader.failed()) << test.name;
      }
    }
  }
}

TEST(LineReaderTest, EndIsStickyAndOffsetCountsEveryByte) {
  Source source("ab\r\ncd\n");
  LineReader reader(source.disk, source.handle, 3);
  LineBuffer line;
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_EQ(reader.offset(), 4u);
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_EQ(reader.offset(), 7u);
  EXPECT_FALSE(reader.readLine(line));
  EXPECT_FALSE(reader.readLine(line));
  EXPECT_FALSE(reader.failed());
}

TEST(LineReaderTest, LineEndStyleIsTheFirstLineEnds) {
  struct {
    std::string input;
    LineEnd expected;
  } cases[] = {
      {"a\r\nb\n", LineEnd::CrLf},
      {"a\nb\r\n", LineEnd::Lf},
      {"\n", LineEnd::Lf},
      {"\r\n", LineEnd::CrLf},
      {"abc", LineEnd::CrLf},
      {"", LineEnd::CrLf},
      {"ab\x1a\n", LineEnd::CrLf},  // nothing after Ctrl-Z counts
      {std::string(300, 'x') + "\n", LineEnd::Lf},
  };
  for (const auto& test : cases) {
    for (std::size_t limit : {0, 1}) {
      Source source(test.input, limit);
      LineReader reader(source.disk, source.handle, 1024);
      ASSERT_TRUE(reader.start());
      EXPECT_EQ(reader.lineEnd(), test.expected) << test.input << ", transfer " << limit;
      // Reading ahead for the style loses nothing.
      Source again(test.input);
      LineReader plain(again.disk, again.handle, 1024);
      EXPECT_EQ(readAll(reader), readAll(plain)) << test.input;
    }
  }
}

TEST(LineReaderTest, FirstReadFailingFailsTheStart) {
  Source source("a\n");
  source.disk.failAt(MemoryDisk::Operation::Read, 1);
  LineReader reader(source.disk, source.handle);
  EXPECT_FALSE(reader.start());
  EXPECT_TRUE(reader.failed());
}

TEST(LineReaderTest, ReadErrorIsNotTheEnd) {
  Source source("one\ntwo\nthree\n");
  source.disk.failAt(MemoryDisk::Operation::Read, 2);
  LineReader reader(source.disk, source.handle, 6);
  ASSERT_TRUE(reader.start());
  // What came before the error is delivered, then reading stops for good.
  EXPECT_EQ(readAll(reader), (Lines{"one", "tw"}));
  EXPECT_TRUE(reader.failed());
  LineBuffer line;
  EXPECT_FALSE(reader.readLine(line));
}

}  // namespace
}  // namespace korsweep
