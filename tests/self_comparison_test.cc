// Comparing an index with itself changes nothing that the cleaner keeps: the new index, once
// cleaned, is the original, cleaned. Indexes are generated, with markup from earlier runs, lines
// of 129 to 70,000 characters, rulers and lines of blanks.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/run_program.h"

namespace {

// Builds index text from one seeded random stream, so a failing seed can be run again. Each draw
// depends on those before it: adding, removing or reordering a pick changes the rest of the text
// for every seed.
class IndexGenerator {
 public:
  explicit IndexGenerator(unsigned seed) : random_(seed) {}

  // With titled, every header is followed by a title line (option S 1).
  std::string index(int directories, int maxLines, bool titled = false) {
    // Drawn once per index, so that one text never mixes the two line endings.
    lineEnd_ = chance(2) ? "\n" : "\r\n";
    titled_ = titled;
    std::string text;
    line(text, stretched("Archive listing, generated", longLength()));
    if (chance(2)) comment(text, "#COMMENT", stretched("Notes kept by the user.", longLength()));
    line(text, "");
    for (int d = 0; d < directories; ++d) directory(text, d, pick(0, maxLines));
    return text;
  }

 private:
  bool chance(int oneIn) { return pick(1, oneIn) == 1; }
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  void line(std::string& text, const std::string& content) { text += content + lineEnd_; }

  // Mostly short; now and then one of the lengths around the ruled part, its double, or 70,000.
  size_t longLength() {
    // 0 means "leave the text as it is" and comes up three times in four; 70,000 comes up once in
    // a hundred.
    static const size_t lengths[] = {129, 130, 131, 259, 260, 261};
    if (!chance(4)) return 0;
    return chance(25) ? 70000 : lengths[pick(0, 5)];
  }

  // text filled up to length (when that is longer); past the first 129 characters the filling
  // holds words that would make a header or a directive there.
  static std::string stretched(std::string text, size_t length) {
    // With length 131, a text of 26 characters gets 103 dots to reach 129, then the filler, and
    // the cut below leaves only its first two characters, " D".
    static const std::string kFiller = " Directory /pub/fake #COMMENT area: x :";
    while (text.size() < 129 && text.size() < length) text += '.';
    while (text.size() < length) text += kFiller;
    // Without the test for 0, an unstretched text would be cut to nothing.
    if (text.size() > length && length > 0) text.resize(length);
    return text;
  }

  std::string ruler() {
    static const char* const rulers[] = {
        "-----", "----------------------------------------", "@-@-@", "   ", "\t", "**NEW**    "};
    // The 200 dashes take even the shortest ruler past 129 characters.
    std::string text = rulers[pick(0, 5)];
    return chance(5) ? text + std::string(200, '-') : text;
  }
  void comment(std::string& text, const char* start, const std::string& body) {
    line(text, start);
    line(text, body);
    line(text, "#ENDCOMMENT");
  }

  // Draws until the name is new to this directory. The case is changed before the check, and the
  // set compares bytes, so A.ZIP and a.zip may both occur.
  std::string fileName() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (;;) {
      std::string name;
      for (int i = pick(1, 8); i > 0; --i) name += letters[pick(0, 35)];
      name += chance(2) ? ".ZIP" : ".TXT";
      if (chance(3)) {
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      if (names_.insert(name).second) return name;
    }
  }

  std::string marks() {
    static const char set[] = "@%^-?";
    std::string text;
    // The count runs from -2 to 2, so three names in five get no mark, and the others one or two.
    for (int i = pick(0, 4) - 2; i > 0; --i) text += set[pick(0, 4)];
    return text;
  }

  void fileLine(std::string& text) {
    std::string entry = marks() + fileName();
    entry += std::string(static_cast<size_t>(pick(1, 6)), ' ') + std::to_string(pick(1, 999999));
    // Months 01 to 09 and days 10 to 19, so every date exists.
    entry += "  1994-0" + std::to_string(pick(1, 9)) + "-1" + std::to_string(pick(0, 9));
    entry += "  Description of a file, with words";
    // Cuts the line anywhere from 20 characters on, possibly inside the size or the date. The min
    // keeps resize from padding a shorter line with null bytes.
    entry.resize(std::min<size_t>(entry.size(), static_cast<size_t>(pick(20, 129))));
    if (chance(8)) entry = stretched(entry, longLength());
    // Added after the cut, so the marker is always whole and may push a line of 129 characters to
    // 137.
    if (chance(6)) entry = "**NEW** " + entry;
    line(text, entry);
    if (chance(5)) line(text, "\tcontinued description");
  }

  void directory(std::string& text, int number, int lines) {
    // Names are unique within a directory only; the same one may return in the next.
    names_.clear();
    if (chance(5)) line(text, "** NEW DIRECTORY **");
    // The space after the number keeps the filling dots out of the directory's name.
    line(text, stretched("Directory /pub/d" + std::to_string(number) + " ", longLength()));
    if (titled_) line(text, stretched("Name      Size  Date", longLength()));
    if (chance(3)) line(text, "");
    for (int i = 0; i < lines; ++i) {
      // 17 draws in 21 give a file line. A comment block counts as one entry though it writes
      // three lines.
      switch (pick(0, 20)) {
        case 0:
          line(text, "");
          break;
        case 1:
          comment(text, "#COMMENT", "a remark in a copyable block");
          break;
        case 2:
          comment(text, "#COMMENT NOCOPY", "** Deleted or replaced files from directory X");
          break;
        case 3:
          line(text, ruler());
          break;
        default:
          fileLine(text);
      }
    }
  }

  std::mt19937 random_;
  std::string lineEnd_;
  bool titled_ = false;
  std::set<std::string> names_;
};

// A failed run is reported but does not stop the test; if no file was written, the lookup yields
// an empty string.
std::string clean(const std::string& index) {
  harness::ProgramResult result =
      harness::runProgram(KORSWEEP_BINARY, {{"index", "clean"}, {{"index", index}}});
  EXPECT_EQ(result.status, 0) << result.output;
  return result.files["clean"];
}

// Without a legend: the default one ends with an empty line that is not part of its block.
void expectSelfComparisonKeepsTheIndex(const std::string& index,
                                       const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = options;
  args.insert(args.end(), {"/D", "old", "new", "out", "log"});
  harness::ProgramResult result =
      harness::runProgram(KORVEN_BINARY, {args, {{"old", index}, {"new", index}}});
  // Leaves only this helper, so the loops in the tests below go on to the next seed.
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("no differences encountered."), std::string::npos);
  EXPECT_NE(result.output.find("0 new files, 0 files not found"), std::string::npos);
  // Both sides are cleaned because the new index itself may differ from the old one in what the
  // cleaner removes.
  EXPECT_EQ(clean(result.files["out"]), clean(index));
}

TEST(SelfComparison, GeneratedIndexes) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    IndexGenerator generator(seed);
    // 1 to 12 directories: seed 11 gives 12, seed 12 gives 1 again.
    expectSelfComparisonKeepsTheIndex(generator.index(1 + static_cast<int>(seed % 12), 40));
  }
}

TEST(SelfComparison, GeneratedIndexesWithTitleLines) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    // Seeds 1001 to 1020, apart from those of the test above, so the random streams differ too.
    IndexGenerator generator(1000 + seed);
    expectSelfComparisonKeepsTheIndex(generator.index(1 + static_cast<int>(seed % 8), 30, true),
                                      {"/S1"});
  }
}

TEST(SelfComparison, IndexAtTheLimits) {
  IndexGenerator generator(99);
  // At up to 120 entries for each of 230 directories, about 13,800 are to be expected.
  std::string index = generator.index(230, 120);
  expectSelfComparisonKeepsTheIndex(index);
}

}  // namespace
