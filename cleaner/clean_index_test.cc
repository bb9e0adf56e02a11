/*
 * Runs small index texts through the cleaning filter and compares the output, the result and the
 * three counters with fixed expected values. A helper puts the text on an in-memory disk, starts a
 * reader, gives its line end to a writer and collects everything once the writer is closed. One
 * table covers prefixes, markers and comment blocks; separate tests cover the style of line ends
 * and reads that fail. The failing read is chosen by its number, counted from 1, and a transfer
 * limit sets how much arrives before it.
 */
#include "cleaner/clean_index.h"

#include <gtest/gtest.h>

#include <string>

#include "cleaner/memory_disk.h"

namespace korsweep {
namespace {

struct Cleaned {
  CleanerError result;
  std::string output;
  CleanerCounters counters;
  // Kept beside the result because a failed read leaves the result at None.
  bool readFailed;
};

Cleaned clean(const std::string& input, bool cleanAllComments, unsigned failingRead = 0,
              std::size_t transferLimit = 0) {
  MemoryDisk disk;
  disk.addFile("in", input);
  disk.limitTransfer(transferLimit);
  if (failingRead != 0) disk.failCall(MemoryDisk::Operation::Read, failingRead);
  LineReader reader(disk, disk.openForReading("in"));
  reader.start();
  // Sixteen bytes are less than many of the lines, so the output also crosses the end of the write
  // buffer.
  LineWriter writer(disk, disk.openForWriting("out"), reader.lineEnd(), 16);
  Cleaned cleaned{};
  cleaned.result =
      cleanIndex(reader, writer, CleanerOptions{cleanAllComments}, widestScan(), cleaned.counters);
  writer.close();
  cleaned.output = disk.content("out");
  cleaned.readFailed = reader.failed();
  return cleaned;
}

struct FilterCase {
  const char* name;
  std::string input;
  bool cleanAllComments;
  std::string output;
  CleanerError result;
  // complete includes comment: a cleaned block of four lines and one marker line give 5 and 4. A
  // line that only loses its prefix is still written, so it counts in partial alone.
  std::uint64_t complete, comment, partial;
};

// As long as the part of a line in which directives are looked for; the rows use it to push text
// past that limit.
const std::string k130(130, 'x');

// A prefix stays in front of what would be a directive, since without it plain text would become a
// comment start or end in the output. Inside a kept block nothing is changed, so prefixes and
// marker lines there come through uncounted.
TEST(CleanIndexTest, StatesMarkersAndCounters) {
  using enum CleanerError;
  // The limit of 130 in numbers: "#COMMENT", 116 blanks and "NOCOPY" make 8 + 116 + 6 = 130, so
  // the block is removed; with 118 blanks only "NOCO" lies within the limit and the block is kept
  // as copyable. After a prefix the count starts again: "#", 122 blanks and "COMMENT" are 130
  // characters, so the directive is seen and the prefix stays, while after 129 blanks the keyword
  // starts at 131 and the prefix goes.
  const FilterCase cases[] = {
      {"empty input", "", false, "", None, 0, 0, 0},
      {"plain lines", "A.ZIP 100 1-1-90\n\tmore\n", false, "A.ZIP 100 1-1-90\n\tmore\n", None, 0, 0,
       0},
      {"new-file prefix", "**NEW** a.zip 1\n", false, "a.zip 1\n", None, 0, 0, 1},
      {"prefix in lower case", "**new** a.zip\n", false, "a.zip\n", None, 0, 0, 1},
      {"prefix alone", "**NEW** \n", false, "\n", None, 0, 0, 1},
      {"prefix without its blank", "**NEW**a.zip\n", false, "**NEW**a.zip\n", None, 0, 0, 0},
      {"prefix after a blank", " **NEW** a.zip\n", false, " **NEW** a.zip\n", None, 0, 0, 0},
      {"prefix before what would be a directive",
       "**NEW** #COMMENT NOCOPY\n**new** # endcomment\nx\n", true,
       "**NEW** #COMMENT NOCOPY\n**new** # endcomment\nx\n", None, 0, 0, 0},
      {"new-directory marker", "** NEW DIRECTORY **\n", false, "", None, 1, 0, 0},
      {"marker with text after it", "** new directory ** /pub\nx\n", false, "x\n", None, 1, 0, 0},
      {"marker cut short", "** NEW DIRECTORY *\n", false, "** NEW DIRECTORY *\n", None, 0, 0, 0},
      {"directory not found", "** DIRECTORY NOT FOUND:/pub\n", false, "", None, 1, 0, 0},
      {"directory not found cut short", "** DIRECTORY NOT FOUND\n", false,
       "** DIRECTORY NOT FOUND\n", None, 0, 0, 0},
      {"file not found without colon", "** file not found\n", false, "", None, 1, 0, 0},
      {"file not found cut short", "** FILE NOT FOUN\n", false, "** FILE NOT FOUN\n", None, 0, 0,
       0},
      {"no-copy block of three lines", "a\n#COMMENT NOCOPY\n1\n**NEW** 2\n3\n#ENDCOMMENT\nb\n",
       false, "a\nb\n", None, 5, 5, 0},
      {"no-copy block with all comments", "#comment nocopy\nx\n#endcomment\n", true, "", None, 3, 3,
       0},
      {"copyable block kept as written",
       "#COMMENT list\n**NEW** a\n** NEW DIRECTORY **\n#ENDCOMMENT\n**NEW** b\n", false,
       "#COMMENT list\n**NEW** a\n** NEW DIRECTORY **\n#ENDCOMMENT\nb\n", None, 0, 0, 1},
      {"copyable block with all comments",
       "#COMMENT\n**NEW** a\n** NEW DIRECTORY **\n#ENDCOMMENT\n** NEW DIRECTORY **\n", true, "",
       None, 5, 4, 0},
      {"directives with tabs and blanks", "#\tcomment \t nocopy\nx\n#  EndComment\ny\n", false,
       "y\n", None, 3, 3, 0},
      {"comma makes no directive", "#COMMENT, x\n#ENDCOMMENT\n", false, "#COMMENT, x\n",
       UnexpectedEndComment, 0, 0, 0},
      {"end on the first line", "#ENDCOMMENT\n**NEW** a\n", false, "", UnexpectedEndComment, 0, 0,
       0},
      {"comment start in a copyable block", "#COMMENT\n#COMMENT NOCOPY\nx\n", false, "#COMMENT\n",
       NestedComment, 0, 0, 0},
      {"copyable start in a copyable block", "#COMMENT\n#COMMENT\n", true, "", NestedComment, 1, 1,
       0},
      {"comment start in a no-copy block", "#COMMENT NOCOPY\n#comment\n#ENDCOMMENT\n", false, "",
       NestedComment, 1, 1, 0},
      {"end inside a copyable block", "a\n#COMMENT\nb\n", false, "a\n#COMMENT\nb\n",
       UnterminatedComment, 0, 0, 0},
      {"end inside a no-copy block", "a\n#COMMENT NOCOPY\nb", false, "a\n", UnterminatedComment, 2,
       2, 0},
      {"line of 200 characters", std::string(200, 'y') + "\n", false, std::string(200, 'y') + "\n",
       None, 0, 0, 0},
      {"line of exactly 130", k130 + "\nz\n", false, k130 + "\nz\n", None, 0, 0, 0},
      {"a long line is one line", k130 + "**NEW** tail\n", false, k130 + "**NEW** tail\n", None, 0,
       0, 0},
      {"the rest of a long prefixed line is written", "**NEW** " + k130 + "#COMMENT\n", false,
       k130 + "#COMMENT\n", None, 0, 0, 1},
      {"a long marker line is removed whole", "** NEW DIRECTORY **" + k130 + "\nz\n", false, "z\n",
       None, 1, 0, 0},
      {"a long line in a no-copy block counts once",
       "#COMMENT NOCOPY\n" + k130 + k130 + "\n#ENDCOMMENT\n", false, "", None, 3, 3, 0},
      {"NOCOPY beyond the 130th character",
       "#COMMENT" + std::string(118, ' ') + "NOCOPY\n" + "#ENDCOMMENT\n", false,
       "#COMMENT" + std::string(118, ' ') + "NOCOPY\n#ENDCOMMENT\n", None, 0, 0, 0},
      {"NOCOPY up to the 130th character",
       "#COMMENT" + std::string(116, ' ') + "NOCOPY" + k130 + "\nx\n#ENDCOMMENT\n", false, "", None,
       3, 3, 0},
      {"a directive keyword beyond the 130th character",
       std::string("#") + std::string(129, ' ') + "ENDCOMMENT\n", false,
       "#" + std::string(129, ' ') + "ENDCOMMENT\n", None, 0, 0, 0},
      {"prefix kept before a directive in the 130 characters after it",
       "**NEW** #" + std::string(122, ' ') + "COMMENT\n#ENDCOMMENT\n", false,
       "**NEW** #" + std::string(122, ' ') + "COMMENT\n", UnexpectedEndComment, 0, 0, 0},
      {"prefix removed before a directive keyword beyond them",
       "**NEW** #" + std::string(129, ' ') + "COMMENT\n", false,
       "#" + std::string(129, ' ') + "COMMENT\n", None, 0, 0, 1},
      {"last line without line end", "a\n**NEW** b", false, "a\nb\n", None, 0, 0, 1},
      {"carriage returns and Ctrl-Z", "a\r\n**NEW** b\r\n\x1a#ENDCOMMENT\r\n", false, "a\r\nb\r\n",
       None, 0, 0, 1},
  };
  for (const FilterCase& test : cases) {
    Cleaned cleaned = clean(test.input, test.cleanAllComments);
    // A fault does not undo what came before: earlier lines are still expected in the output. The
    // line at fault is neither written nor counted, so of two "#COMMENT" lines with all comments
    // cleaned only the first counts.
    EXPECT_EQ(cleaned.result, test.result) << test.name;
    EXPECT_EQ(cleaned.output, test.output) << test.name;
    EXPECT_EQ(cleaned.counters.completeLinesRemoved, test.complete) << test.name;
    EXPECT_EQ(cleaned.counters.commentLinesRemoved, test.comment) << test.name;
    EXPECT_EQ(cleaned.counters.partialLinesRemoved, test.partial) << test.name;
  }
}

// The end of the first line is used for the whole output, even where later lines differ. A last
// line without an end gets one too, and an input with no line end at all takes "\r\n".
TEST(CleanIndexTest, LineEndsFollowTheFirstLineEnd) {
  EXPECT_EQ(clean("a\nb\r\n**NEW** c\r\n", false).output, "a\nb\nc\n");
  EXPECT_EQ(clean("a\r\nb\nc", false).output, "a\r\nb\r\nc\r\n");
  EXPECT_EQ(clean("no line end", false).output, "no line end\r\n");
}

TEST(CleanIndexTest, ReadErrorInsideABlockIsNoPairingFault) {
  Cleaned cleaned = clean("#COMMENT\nabcdefghijklmnop\n#ENDCOMMENT\n", false, 2);
  EXPECT_EQ(cleaned.result, CleanerError::None);
  EXPECT_TRUE(cleaned.readFailed);
}

// What a read error leaves of a line never reaches the rules: cut short, these would read as
// directives or markers the file does not have.
TEST(CleanIndexTest, LineCutShortByAReadErrorIsNotCleaned) {
  // Three of the limits stop the first read where the fragment looks complete: 11 is just
  // "#ENDCOMMENT", 17 is 2 for the first line plus the 15 of "#COMMENT NOCOPY", 10 is 2 plus the 8
  // of the prefix. Taken as whole lines these would give a fault, a removed line and a stripped
  // prefix.
  struct {
    std::string input;
    std::size_t transferLimit;  // the first read ends here, the second fails
    std::string output;
  } cases[] = {
      {"#ENDCOMMENTS are listed below\n", 11, ""},
      {"a\n#COMMENT NOCOPYING is allowed\n#ENDCOMMENT\n", 17, "a\n"},
      {"a\n**NEW** \n", 10, "a\n"},
      {"a\n** NEW DIRECTORY **\n", 20, "a\n"},
  };
  for (const auto& test : cases) {
    Cleaned cleaned = clean(test.input, false, 2, test.transferLimit);
    EXPECT_EQ(cleaned.result, CleanerError::None) << test.input;
    EXPECT_TRUE(cleaned.readFailed) << test.input;
    // The fragment is not written as plain text either: a limit of 20 leaves "** NEW DIRECTORY *",
    // which is no marker, and still only "a" comes out.
    EXPECT_EQ(cleaned.output, test.output) << test.input;
    // Both counters are unsigned, so a sum of 0 means that both are 0.
    EXPECT_EQ(cleaned.counters.completeLinesRemoved + cleaned.counters.partialLinesRemoved, 0u)
        << test.input;
  }
}

}  // namespace
}  // namespace korsweep
