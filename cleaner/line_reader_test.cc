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

// The lines that came back complete: a start with all of its rest.
Lines readAll(LineReader& reader) {
  Lines lines;
  LineStart line;
  while (reader.readLine(line)) {
    std::string text(line.text);
    std::string_view piece;
    while (!line.whole && reader.readRest(piece)) text += piece;
    if (!reader.failed()) lines.push_back(text);
  }
  return lines;
}

std::string repeated(std::size_t count, char c = 'x') {
  return std::string(count, c);
}

struct LineCase {
  const char* name;
  std::string input;
  Lines expected;
};

// Every case is read through buffers and transfers of many sizes, so that a line end, a
// carriage return or the buffer's end falls on every position of a read, and lines longer than
// the buffer come in a start and a rest.
TEST(LineReaderTest, WholeLinesCarriageReturnsAndCtrlZ) {
  const LineCase cases[] = {
      {"empty", "", {}},
      {"one line", "a\n", {"a"}},
      {"last line without line end", "a\nb", {"a", "b"}},
      {"carriage returns dropped", "a\r\nb\rc\r\n", {"a", "bc"}},
      {"trailing carriage return", "abc\r", {"abc"}},
      {"only carriage returns after the last line end", "a\n\r\r", {"a"}},
      {"empty lines", "\n\r\n\n", {"", "", ""}},
      {"129", repeated(129) + "\nz\n", {repeated(129), "z"}},
      {"exactly 130, no empty line after it", k130 + "\n", {k130}},
      {"exactly 130 with CR LF", k130 + "\r\n", {k130}},
      {"exactly 130 at the end", k130, {k130}},
      {"131", repeated(131) + "\nz\n", {repeated(131), "z"}},
      {"200 characters", repeated(200, 'y') + "\nz\n", {repeated(200, 'y'), "z"}},
      {"259, 260, 261",
       repeated(259) + "\n" + repeated(260) + "\r\n" + repeated(261) + "\n",
       {repeated(259), repeated(260), repeated(261)}},
      {"70,000", repeated(70000, 'L') + "\r\nz", {repeated(70000, 'L'), "z"}},
      {"70,000 without line end", repeated(70000, 'L'), {repeated(70000, 'L')}},
      {"CR not counted", repeated(129) + "\rab\n", {repeated(129) + "ab"}},
      {"CRs all through a long line", "a\rb" + repeated(300) + "\r\r\n", {"ab" + repeated(300)}},
      {"Ctrl-Z ends the input",
       "a\nb\x1a"
       "c\nd\n",
       {"a", "b"}},
      {"Ctrl-Z in a long line", repeated(5000) + "\x1a" + "c\n", {repeated(5000)}},
      {"Ctrl-Z first",
       "\x1a"
       "a\n",
       {}},
      {"NUL is a character", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (std::size_t bufferSize : {1, 138, 139, 140, 261, 4096}) {
    for (std::size_t limit : {0, 1, 5, 1000}) {
      for (const LineCase& test : cases) {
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

// A line longer than the buffer comes as a start the buffer's size and pieces no larger, so memory
// never grows with a line; the start holds what the rules read even when carriage returns
// filled the buffer.
TEST(LineReaderTest, LongLineInStartAndRest) {
  struct {
    const char* name;
    std::string input;
    std::size_t startLength;
  } cases[] = {
      {"one buffer", repeated(1024) + "\nz\n", 1024},
      {"one more", repeated(1025) + "\nz\n", 1024},
      {"a long line", repeated(300000, 'L') + "\r\nz\n", 1024},
      {"carriage returns", "a" + repeated(2000, '\r') + repeated(3000, 'b') + "\nz\n", 1024},
  };
  for (const auto& test : cases) {
    Source source(test.input, 700);
    LineReader reader(source.disk, source.handle, 1024);
    LineStart line;
    ASSERT_TRUE(reader.readLine(line)) << test.name;
    EXPECT_FALSE(line.whole) << test.name;
    EXPECT_EQ(line.text.size(), test.startLength) << test.name;
    std::string text(line.text);
    std::string_view piece;
    while (reader.readRest(piece)) {
      EXPECT_LE(piece.size(), 1024u) << test.name;
      text += piece;
    }
    std::string expected = test.input.substr(0, test.input.size() - 3);
    std::erase(expected, '\r');
    EXPECT_EQ(text, expected) << test.name;
    EXPECT_EQ(readAll(reader), Lines{"z"}) << test.name;
    EXPECT_FALSE(reader.failed()) << test.name;
  }
}

// A caller that leaves a rest unread gets the next line all the same.
TEST(LineReaderTest, UnreadRestIsPassedOver) {
  Source source(repeated(5000) + "\nz\n");
  LineReader reader(source.disk, source.handle, 1024);
  LineStart line;
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_FALSE(line.whole);
  EXPECT_EQ(reader.buffered(), "");
  ASSERT_TRUE(reader.readLine(line));
  EXPECT_EQ(line.text, "z");
  EXPECT_TRUE(line.whole);
}

TEST(LineReaderTest, EndIsSticky) {
  Source source("ab\r\ncd\n");
  LineReader reader(source.disk, source.handle, 3);
  LineStart line;
  ASSERT_TRUE(reader.readLine(line));
  ASSERT_TRUE(reader.readLine(line));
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
      // First lines longer than the buffer: the style is found in the same reading, once the
      // line has been read.
      {std::string(5000, 'x') + "\nb\r\n", LineEnd::Lf},
      {std::string(5000, 'x') + "\r\nb\n", LineEnd::CrLf},
      {std::string(1023, 'x') + "\r\nb\n", LineEnd::CrLf},
      {std::string(1024, 'x') + "\nb\r\n", LineEnd::Lf},
      {std::string(5000, 'x') + "\x1a\nb\n", LineEnd::CrLf},
      {std::string(5000, 'x'), LineEnd::CrLf},
  };
  for (const auto& test : cases) {
    for (std::size_t limit : {0, 1}) {
      Source source(test.input, limit);
      LineReader reader(source.disk, source.handle, 1024);
      ASSERT_TRUE(reader.start());
      if (test.input.size() < 1024) {
        EXPECT_EQ(reader.lineEnd(), test.expected)
            << test.input.substr(0, 20) << ", transfer " << limit;
      }
      // Reading ahead for the style loses nothing.
      Source again(test.input);
      LineReader plain(again.disk, again.handle, 1024);
      EXPECT_EQ(readAll(reader), readAll(plain)) << test.input.substr(0, 20);
      EXPECT_EQ(reader.lineEnd(), test.expected)
          << test.input.substr(0, 20) << ", transfer " << limit;
    }
  }
}

TEST(LineReaderTest, FirstReadFailingFailsTheStart) {
  Source source("a\n");
  source.disk.failCall(MemoryDisk::Operation::Read, 1);
  LineReader reader(source.disk, source.handle);
  EXPECT_FALSE(reader.start());
  EXPECT_TRUE(reader.failed());
}

// The lines a read error cuts short are never handed out: what came whole before the error is,
// then reading stops for good.
TEST(LineReaderTest, ReadErrorIsNotALineEnd) {
  struct {
    const char* name;
    std::string input;
    std::size_t transferLimit;
    unsigned failingRead;
    Lines expected;
  } cases[] = {
      {"between lines", "one\ntwo\nthree\n", 4, 2, {"one"}},
      {"inside a line", "one\ntwo\nthree\n", 6, 2, {"one"}},
      {"after the carriage return", "one\r\ntwo\n", 4, 2, {}},
      {"inside a long first line", repeated(5000) + "\nz\n", 0, 3, {}},
      {"inside a long later line", "a\n" + repeated(5000) + "\nz\n", 0, 3, {"a"}},
      {"where the end would be", "a\nb", 0, 2, {"a"}},
  };
  for (const auto& test : cases) {
    Source source(test.input, test.transferLimit);
    source.disk.failCall(MemoryDisk::Operation::Read, test.failingRead);
    LineReader reader(source.disk, source.handle, 1024);
    EXPECT_EQ(readAll(reader), test.expected) << test.name;
    EXPECT_TRUE(reader.failed()) << test.name;
    LineStart line;
    EXPECT_FALSE(reader.readLine(line)) << test.name;
  }
}

}  // namespace
}  // namespace korsweep
