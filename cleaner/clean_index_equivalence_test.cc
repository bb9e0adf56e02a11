// The cleaner's fast path against the filter one readLine() at a time, on generated indexes
// read through buffers of many sizes: the same bytes, counters, result and read state.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cleaner/clean_index.h"
#include "cleaner/cleaner_run.h"
#include "cleaner/memory_disk.h"

namespace korsweep {
namespace {

// What one run leaves behind. Counters and result start from zero, so both filters count from the
// same state.
struct Outcome {
  CleanerError result;
  std::string output;
  CleanerCounters counters;
  bool readFailed;
};

// Sends one input through one of the two filters, on a disk of its own so that nothing carries
// over between runs. Apart from `fast`, both runs of a pair must get the same arguments, since
// buffer ends and failing reads are part of the conditions under test. A failingRead of 0 means
// that no read is made to fail.
Outcome run(const std::string& input, bool fast, bool cleanAll, std::size_t readBuffer,
            std::size_t writeBuffer, std::size_t transfer, unsigned failingRead) {
  MemoryDisk disk;
  disk.addFile("in", input);
  disk.limitTransfer(transfer);
  if (failingRead != 0) disk.failCall(MemoryDisk::Operation::Read, failingRead);
  LineReader reader(disk, disk.openForReading("in"), readBuffer);
  reader.start();
  // start() has to come first: the writer takes its line end from what the reader found.
  LineWriter writer(disk, disk.openForWriting("out"), reader.lineEnd(), writeBuffer);
  Outcome o{};
  CleanerOptions options{cleanAll};
  o.result = fast ? cleanIndex(reader, writer, options, widestScan(), o.counters)
                  : cleanIndexLineByLine(reader, writer, options, o.counters);
  // Closed before the content is read back, so that lines still held in the write buffer count as
  // output.
  writer.close();
  o.output = disk.content("out");
  o.readFailed = reader.failed();
  return o;
}

std::string generate(std::mt19937& random) {
  // Draws from 0 to n - 1, so n must be at least 1. The distribution's algorithm is left to the
  // standard library: the same seed can give other indexes with another library.
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  // Lines that the rules act on stand beside near misses, such as "**NEW**x" without the blank.
  // The entry with Ctrl-Z must stay last, because the draw below finds it by position.
  static const char* const kLines[] = {"FOO.ZIP 123 A tool",
                                       "**NEW** BAR.ZIP 5",
                                       "**new** baz",
                                       "**NEW**x",
                                       "**NEW** #COMMENT",
                                       "**NEW** #",
                                       "**NEW** *x",
                                       "**NEW** ",
                                       "**NEW** a\rb",
                                       "**nEw** mixed",
                                       "** NEW DIRECTORY **",
                                       "** new directory ** (added)",
                                       "** DIRECTORY NOT FOUND:x",
                                       "** FILE NOT FOUND",
                                       "*",
                                       "**",
                                       "#COMMENT",
                                       "#comment nocopy",
                                       "#ENDCOMMENT",
                                       "# COMMENT",
                                       "#COMMENTS",
                                       "#",
                                       "",
                                       " **NEW** indented",
                                       "\tcontinued",
                                       "Directory /pub/x",
                                       "a\rb",
                                       "\r",
                                       "x\x1ay"};
  // The order matters: pick(2) takes one of the first two for the whole index, while pick(5), used
  // for one line in twenty, also reaches the doubled carriage return.
  const char* const ends[] = {"\n", "\r\n", "\r\r\n", "\n", "\r\n"};
  const char* end = ends[pick(2)];
  std::string text;
  int lines = pick(300);
  for (int i = 0; i < lines; ++i) {
    // Of the 40 values, 12 to 39 take a line from the table. A 4 makes the very long line only
    // once in ten draws and otherwise falls through to the short ones, so about one line in 400
    // can be 70000 characters long.
    int what = pick(40);
    std::string line;
    if (what == 0) {
      line = std::string(static_cast<std::size_t>(125 + pick(10)), 'L');  // 125 to 134
    } else if (what == 1) {
      line = std::string(static_cast<std::size_t>(pick(400)), 'M');
    } else if (what == 2) {
      line = "**NEW** " + std::string(static_cast<std::size_t>(118 + pick(8)), 'N');
    } else if (what == 3) {
      // A directive whose second word stands across the 130th character.
      line = "#COMMENT" + std::string(static_cast<std::size_t>(116 + pick(8)), ' ') + "NOCOPY";
    } else if (what == 4 && pick(10) == 0) {
      line = (pick(2) ? "**NEW** " : "") + std::string(70000, 'W');
    } else if (what == 5) {
      line = std::string(static_cast<std::size_t>(257 + pick(6)), 'K');  // 257 to 262
    } else if (what < 12) {
      // Runs of ordinary lines whose ends fall at every place of a 64-byte block.
      line = std::string(static_cast<std::size_t>(pick(70)), 'O');
    } else {
      // Leaves out the last entry in 29 of 30 draws: Ctrl-Z ends the input, and drawn as often as
      // the others it would cut many indexes short.
      line = kLines[pick(static_cast<int>(sizeof kLines / sizeof kLines[0]) - (pick(30) ? 1 : 0))];
    }
    text += line;
    text += pick(20) == 0 ? ends[pick(5)] : end;
  }
  if (pick(3) == 0) text += "last line without end";
  return text;
}

TEST(CleanerFastPath, SameAsLineByLine) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string input = generate(random);
    // The reader's buffer is never smaller than its minimum: the sizes start there.
    constexpr std::size_t least = LineReader::kMinimumBufferSize;
    for (std::size_t readBuffer :
         {least, least + 1, least + 7, std::size_t{1000}, std::size_t{1} << 17}) {
      for (bool cleanAll : {false, true}) {
        // The periods 3, 4 and 10 overlap, so the hard conditions also meet: round 33 has the
        // 16-byte write buffer, transfers of 5 and a failing third read.
        std::size_t writeBuffer = round % 3 == 0 ? 16 : 1 << 12;
        std::size_t transfer = round % 4 == 1 ? 5 : 0;
        unsigned failingRead = round % 10 == 3 ? 3 : 0;
        Outcome fast = run(input, true, cleanAll, readBuffer, writeBuffer, transfer, failingRead);
        Outcome slow = run(input, false, cleanAll, readBuffer, writeBuffer, transfer, failingRead);
        std::string what = "round " + std::to_string(round) + " buffer " +
                           std::to_string(readBuffer) + (cleanAll ? " /C" : "");
        EXPECT_EQ(fast.output, slow.output) << what;
        EXPECT_EQ(fast.result, slow.result) << what;
        EXPECT_EQ(fast.counters.completeLinesRemoved, slow.counters.completeLinesRemoved) << what;
        EXPECT_EQ(fast.counters.commentLinesRemoved, slow.counters.commentLinesRemoved) << what;
        EXPECT_EQ(fast.counters.partialLinesRemoved, slow.counters.partialLinesRemoved) << what;
        EXPECT_EQ(fast.readFailed, slow.readFailed) << what;
      }
    }
  }
}

// The whole program on an index whose first line is longer than the reader's buffer: the line
// stays whole and the bare line feed that ends it sets the style.
TEST(CleanerFastPath, ProgramKeepsBareLineFeedsAfterALongFirstLine) {
  std::string first(LineReader::kDefaultBufferSize + 1000, 'x');
  MemoryDisk disk;
  disk.addFile("index", first + "\n**NEW** a.zip\r\nb.zip\n");
  EXPECT_EQ(runCleaner(disk, {"index", "out"}), 0);
  // The second line came in with "\r\n" and leaves with "\n": the first line end rules the whole
  // output.
  EXPECT_EQ(disk.content("out"), first + "\na.zip\nb.zip\n");
}

}  // namespace
}  // namespace korsweep
