/*
 * Checks the legend block and the questions asked for it, byte for byte, on a disk held in memory.
 * Each case supplies the option flags, a character set and the keyboard input; one test body runs
 * writeLegend on them and compares the new index and the console with the expected text. The
 * console is a plain one, so no escape sequences appear in what is compared.
 */
#include "comparer/frontend/legend.h"

#include <gtest/gtest.h>

#include <string>

#include "comparer/files/memory_disk.h"

namespace korven {
namespace {

struct LegendCase {
  const char* name;
  const char* set;  // null: the default set
  uint16_t flags;
  std::string keyboard;
  std::string legend;
  std::string console;
};

// GoogleTest finds this by its name and prints the case name in messages instead of the whole
// struct.
void PrintTo(const LegendCase& c, std::ostream* os) {
  *os << c.name;
}

class Legend : public testing::TestWithParam<LegendCase> {};

TEST_P(Legend, BlockAndQuestions) {
  const LegendCase& c = GetParam();
  MemoryDisk disk;
  disk.input = c.keyboard;
  ComparerOptions options;
  options.flags = c.flags;
  // Null leaves the set as the options were built, while "" is copied and so tests an empty custom
  // set.
  if (c.set)
    std::snprintf(options.SpecialCharacterSet, sizeof options.SpecialCharacterSet, "%s", c.set);
  OutputFile screen(disk);
  screen.attach(disk.standardOutput());
  SteadyClock clock;
  ConsoleWindow console(screen, false, clock);
  InputFile keyboard(disk, widestScan());
  keyboard.attach(disk.standardInput());
  OutputFile newIndex(disk);
  ASSERT_TRUE(newIndex.create("new"));
  // The expected legends are written with "\n" alone.
  newIndex.useBareLineFeeds(true);
  writeLegend(options, newIndex, console, keyboard);
  newIndex.close();
  // A plain console does not flush when a line ends, so the last line feed is still waiting here.
  screen.flush();
  EXPECT_EQ(disk.files["new"], c.legend);
  EXPECT_EQ(disk.output, c.console);
}

// Exactly what one read takes: the line end is left over and answers the second question with an
// empty description, so "third" goes to C.
const std::string k79(79, 'd');
// Too long for one read: 79 characters describe A and the remaining 21 describe B.
const std::string k100(100, 'e');
const char* kAsk = "Enter descriptions for special characters:\n";

// The expected console has each character followed by three spaces, all on one row, since the
// typed answers are not part of the program's output.
INSTANTIATE_TEST_SUITE_P(
    Cases, Legend,
    testing::Values(
        LegendCase{"Default", nullptr, 0, "",
                   "#COMMENT NOCOPY\nSpecial file indicators:\n  @   get next time\n"
                   "  %   get some time in the future\n  ^   already downloaded\n"
                   "  ^-  downloaded and deleted (some of these may be marked as ^)\n"
                   "  ?   unknown/undecided (possibly download)\n#ENDCOMMENT\n\n",
                   ""},
        LegendCase{"NoLegendWinsOverACustomSet", "AB", noLegend | customSet, "x\n", "", ""},
        LegendCase{"EmptyCustomSetAsksNothing", "", customSet, "x\n", "", ""},
        LegendCase{"DescriptionTypedForTheFirstOnly", "AB", customSet, "  fetch\n\n",
                   "#COMMENT NOCOPY\nSpecial file indicators:\nA\t  fetch\nB\t\n#ENDCOMMENT\n",
                   std::string(kAsk) + "A   B   \n"},
        LegendCase{"EndOfInputGivesEmptyDescriptions", "@%^", customSet, "",
                   "#COMMENT NOCOPY\nSpecial file indicators:\n@\t\n%\t\n^\t\n#ENDCOMMENT\n",
                   std::string(kAsk) + "@   %   ^   \n"},
        LegendCase{"LongLineFeedsTheNextCharacter", "AB", customSet, k100 + "\n",
                   "#COMMENT NOCOPY\nSpecial file indicators:\nA\t" + k100.substr(0, 79) + "\nB\t" +
                       k100.substr(79) + "\n#ENDCOMMENT\n",
                   std::string(kAsk) + "A   B   \n"},
        LegendCase{"ExactlyFullLineLeavesAnEmptyDescription", "ABC", customSet, k79 + "\nthird\n",
                   "#COMMENT NOCOPY\nSpecial file indicators:\nA\t" + k79 +
                       "\nB\t\nC\tthird\n#ENDCOMMENT\n",
                   std::string(kAsk) + "A   B   C   \n"}),
    [](const testing::TestParamInfo<LegendCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korven
