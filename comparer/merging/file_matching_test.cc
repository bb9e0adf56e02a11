/*
 * Checks the matcher on hand-written directories, comparing what it writes with literal text
 * rather than with a second matcher. A case supplies the older lines, already in their slots, and
 * the newer lines. The test sets the options, fills both sides, runs the match, finishes the
 * outputs and only then reads them. Index, log, leftover older slots and the new-file counter are
 * checked together, since one match decides all of them. The last test instead builds a very large
 * directory whose older side changes the header format in the middle of the run.
 */
#include "comparer/merging/file_matching.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "comparer/merging/merge_fixture.h"

namespace korven {
namespace {

using namespace std::literals;

// Filled by position, so a case that needs a late field must also spell out the ones before it:
// NoContinuationCharacter repeats flags 0 and the usual set just to reach continuation.
struct MatchCase {
  // Becomes the end of the googletest name, so it must be unique within its suite and hold only
  // letters and digits.
  const char* name;
  std::vector<std::string> older;  // the loaded older lines
  std::vector<std::string> newer;
  std::string index;  // what the new index gets
  // Holds the whole report when a file is new: the heading, one line for each new file, then an
  // empty line. New files are listed without the "**NEW** " marker.
  std::string log;
  // In slot order. A match empties its older slot, so what still has text was not matched.
  std::vector<std::string> left;  // older lines still unmatched
  uint16_t flags = 0;
  const char* set = "@%^-?";
  // With 0 no line counts as a continuation, so a line starting with a tab is searched for, marked
  // and logged like a file line.
  uint16_t continuation = '\t';
};

// The instantiations below put their own prefix before this suite name, so the plain TEST of the
// same name at the end does not clash with them.
class MatchFiles : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchFiles, WritesTheLinesAndReportsNewFiles) {
  const MatchCase& c = GetParam();
  auto f = std::make_unique<MergeFixture>();
  f->options.flags = c.flags;
  // The set goes into a fixed array, so snprintf bounds the copy and always ends it with a NUL.
  std::snprintf(f->options.SpecialCharacterSet, sizeof f->options.SpecialCharacterSet, "%s", c.set);
  f->options.ContinuationCharacter = c.continuation;
  // Starting above zero shows that matching adds to the running total and does not overwrite it.
  f->counters.newFiles = 3;
  MergeFixture::fill(f->olderLines, c.older);
  f->newerLines = c.newer;
  // The casts limit a case to 65535 lines a side; the larger directory below uses 32-bit counts.
  auto newerCount = static_cast<uint16_t>(c.newer.size());
  auto olderCount = static_cast<uint16_t>(c.older.size());
  EXPECT_EQ(f->matchNewer(newerCount, olderCount), 0);
  f->finish();
  EXPECT_EQ(f->disk.files["new"], c.index);
  EXPECT_EQ(f->disk.files["log"], c.log);
  EXPECT_EQ(MergeFixture::nonEmpty(f->olderLines, olderCount), c.left);
  // The count of new files is derived from the expected log, so a case need not state it. Two new
  // files give a heading, two lines and an empty line: 4 line ends, less 2, so the counter goes
  // from 3 to 5. An expected log that is not empty must therefore hold both the heading and the
  // closing empty line.
  size_t logged = 0;
  for (char ch : c.log) logged += ch == '\n';
  // The heading and the empty line closing the report are no files.
  EXPECT_EQ(f->counters.newFiles, 3 + (logged == 0 ? 0 : logged - 2));
}

// Written once, before the directory's first new file. Expected logs append the file lines to it
// and a last "\n" for the closing empty line.
const std::string kNewHere = "** New files in directory PUB\n";

INSTANTIATE_TEST_SUITE_P(
    Examples, MatchFiles,
    testing::Values(
        MatchCase{"MarkCarried", {"@FOO.ZIP 120"}, {"FOO.ZIP 125"}, "@FOO.ZIP 125\n", "", {}},
        MatchCase{"TwoMarksCarried", {"^-BAR.ZIP 800"}, {"BAR.ZIP 800"}, "^-BAR.ZIP 800\n", "", {}},
        MatchCase{
            "OnlyTheFirstTwoCarried", {"@%^BAZ.ZIP 10"}, {"BAZ.ZIP 10"}, "@%BAZ.ZIP 10\n", "", {}},
        MatchCase{"NewerMarksDropped", {"@QUX.ZIP 5"}, {"?QUX.ZIP 5"}, "@QUX.ZIP 5\n", "", {}},
        MatchCase{"NewerMarksKeptWithB",
                  {"@QUX.ZIP 5"},
                  {"?QUX.ZIP 5"},
                  "@?QUX.ZIP 5\n",
                  "",
                  {},
                  allowBothSets},
        MatchCase{"NewerMarksDroppedForAnUnmarkedOlderLine",
                  {"QUX.ZIP 5"},
                  {"?QUX.ZIP 5"},
                  "QUX.ZIP 5\n",
                  "",
                  {}},
        MatchCase{"DashMatchesUnderscore",
                  {"MY_TOOL.ZIP 7"},
                  {"my-tool.zip 7"},
                  "my-tool.zip 7\n",
                  "",
                  {}},
        MatchCase{
            "NewFile", {}, {"?NEW.ZIP 9"}, "**NEW** ?NEW.ZIP 9\n", kNewHere + "?NEW.ZIP 9\n\n", {}},
        MatchCase{"NewFileWithB",
                  {},
                  {"?NEW.ZIP 9"},
                  "**NEW** ?NEW.ZIP 9\n",
                  kNewHere + "?NEW.ZIP 9\n\n",
                  {},
                  allowBothSets},
        MatchCase{"NewFileWithN",
                  {},
                  {"?NEW.ZIP 9"},
                  "?NEW.ZIP 9\n",
                  kNewHere + "?NEW.ZIP 9\n\n",
                  {},
                  suppressNewMarks}),
    [](const testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, MatchFiles,
    testing::Values(
        MatchCase{"SameNamePairsInOrder",
                  {"@A.ZIP 1", "B.ZIP", "%a.zip 2"},
                  {"A.ZIP n1", "A.ZIP n2", "A.ZIP n3"},
                  "@A.ZIP n1\n%A.ZIP n2\n**NEW** A.ZIP n3\n",
                  kNewHere + "A.ZIP n3\n\n",
                  {"B.ZIP"}},
        MatchCase{"UnmatchedOlderLinesLeftInOrder",
                  {"X.ZIP", "Y.ZIP", "Z.ZIP"},
                  {"Y.ZIP", "W.ZIP", "V.ZIP"},
                  "Y.ZIP\n**NEW** W.ZIP\n**NEW** V.ZIP\n",
                  kNewHere + "W.ZIP\nV.ZIP\n\n",
                  {"X.ZIP", "Z.ZIP"}},
        MatchCase{"LeftoverNewPrefix",
                  {"@FOO.ZIP 1"},
                  {"**NEW** FOO.ZIP 2", "**new** BAR.ZIP 3"},
                  "@FOO.ZIP 2\n**NEW** BAR.ZIP 3\n",
                  kNewHere + "BAR.ZIP 3\n\n",
                  {}},
        MatchCase{"LetterMarkInEitherCase",
                  {"xFOO.ZIP 1", "X@BAR.ZIP 2"},
                  {"FOO.ZIP 3", "xbar.zip 4"},
                  "XFOO.ZIP 3\nX@bar.zip 4\n",
                  "",
                  {},
                  customSet,
                  "@x"},
        MatchCase{"EmptySetMarksNothing",
                  {"@FOO.ZIP 1", "@BAR.ZIP 2"},
                  {"@FOO.ZIP 3", "BAR.ZIP 4"},
                  "@FOO.ZIP 3\n**NEW** BAR.ZIP 4\n",
                  kNewHere + "BAR.ZIP 4\n\n",
                  {"@BAR.ZIP 2"},
                  customSet,
                  ""},
        // Lines that name no file are written as they stand and never matched.
        MatchCase{"RulerOfMarks",
                  {"FOO.ZIP", "----- 0"},
                  {"-------- x"},
                  "-------- x\n",
                  "",
                  {"FOO.ZIP", "----- 0"}},
        MatchCase{
            "RulerWithOptionB", {"@-----"}, {"?-----"}, "?-----\n", "", {"@-----"}, allowBothSets},
        MatchCase{"LineOfBlanks", {"   "}, {"   "}, "   \n", "", {"   "}},
        MatchCase{"LineOfBlanksWithNoOlderLine", {"FOO.ZIP"}, {"   "}, "   \n", "", {"FOO.ZIP"}},
        MatchCase{"MarkerAndBlanks", {"FOO.ZIP"}, {"**NEW**    "}, "   \n", "", {"FOO.ZIP"}},
        MatchCase{"MarkerAlone", {}, {"**NEW** "}, "\n", "", {}},
        MatchCase{"NamePastTheRuledPart",
                  {},
                  {std::string(129, ' ') + "X.ZIP"},
                  std::string(129, ' ') + "X.ZIP\n",
                  "",
                  {}},
        MatchCase{"LongLinesWhole",
                  {"@LONG.ZIP " + std::string(200, 'o'), "GONE.ZIP " + std::string(300, 'g')},
                  {"LONG.ZIP " + std::string(300, 'n'), "NEW.ZIP " + std::string(70000, 'w')},
                  "@LONG.ZIP " + std::string(300, 'n') + "\n**NEW** NEW.ZIP " +
                      std::string(70000, 'w') + "\n",
                  kNewHere + "NEW.ZIP " + std::string(70000, 'w') + "\n\n",
                  {"GONE.ZIP " + std::string(300, 'g')}},
        // A NUL is a character of a name: names that differ only after it are other files, and
        // a name may begin with one.
        MatchCase{"NulsInNames",
                  {"A\0B.ZIP 1"s, "@\0X.ZIP 2"s},
                  {"A\0C.ZIP 1"s, "\0x.zip 4"s, "a\0b.zip 5"s, "-\0 y"s},
                  "**NEW** A\0C.ZIP 1\n@\0x.zip 4\na\0b.zip 5\n**NEW** -\0 y\n"s,
                  kNewHere + "A\0C.ZIP 1\n-\0 y\n\n"s,
                  {}},
        MatchCase{"EmptyLineNotMatched", {"FOO.ZIP"}, {""}, "\n", "", {"FOO.ZIP"}},
        MatchCase{"ContinuationLinesPassThrough",
                  {"@FOO.ZIP 1"},
                  {"FOO.ZIP 2", "\tFOO.ZIP again", "NEW.ZIP", "\tmore"},
                  "@FOO.ZIP 2\n\tFOO.ZIP again\n**NEW** NEW.ZIP\n\tmore\n",
                  kNewHere + "NEW.ZIP\n\n",
                  {}},
        MatchCase{"NoContinuationCharacter",
                  {"@FOO.ZIP 1"},
                  {"FOO.ZIP 2", "\tmore"},
                  "@FOO.ZIP 2\n**NEW** \tmore\n",
                  kNewHere + "\tmore\n\n",
                  {},
                  0,
                  "@%^-?",
                  0},
        MatchCase{
            "CopyableCommentWrittenNotMatched",
            {"@FOO.ZIP 1"},
            {"#COMMENT", "**NEW** notes", "FOO.ZIP", "", "\tindented", "#ENDCOMMENT", "FOO.ZIP 2"},
            "#COMMENT\nnotes\nFOO.ZIP\n\n\tindented\n#ENDCOMMENT\n@FOO.ZIP 2\n",
            "",
            {}},
        MatchCase{"NoCopyBlockDropped",
                  {"X.ZIP 1"},
                  {"#COMMENT NOCOPY", "** Deleted or replaced files from directory PUB", "X.ZIP 1",
                   "#ENDCOMMENT", "", "Y.ZIP 2"},
                  "\n**NEW** Y.ZIP 2\n",
                  kNewHere + "Y.ZIP 2\n\n",
                  {"X.ZIP 1"}}),
    [](const testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

// Auto-detection still active, and an older line (stripped of its "**NEW** " by loading) that
// installs a format when the search first comes to it: the first newer line with no match
// before it. A directory of 100,000 lines each side still matches in linear time.
TEST(MatchFiles, FormatInstalledMidwayInALargeDirectory) {
  auto f = std::make_unique<MergeFixture>();
  f->classifier.active = HeaderFormat::AutoDetect;
  std::vector<std::string> older;
  std::vector<std::string> newer;
  std::string expected;
  for (int i = 0; i < 100000; ++i) {
    std::string name = "F" + std::to_string(i) + ".ZIP ";
    older.push_back("@" + name + "1");
    newer.push_back(name + "2");
    expected += "@" + name + "2\n";
    // Puts the unmatched line halfway: 50,000 names match before the format changes and 50,000
    // after it, when the table of older names has been rebuilt from the slots not yet emptied.
    if (i == 49999) {
      newer.push_back("NEW.ZIP 3");
      expected += "**NEW** NEW.ZIP 3\n";
    }
  }
  // In the last slot, 100000, the header lies behind every file. A search that finds its name in
  // an earlier slot never reaches it; the one for NEW.ZIP does.
  older.push_back("Directory /pub/x");
  MergeFixture::fill(f->olderLines, older);
  f->newerLines = newer;
  // Both sides hold 100,001 lines, more than 16 bits can count.
  auto newerCount = static_cast<uint32_t>(newer.size());
  auto olderCount = static_cast<uint32_t>(older.size());
  EXPECT_EQ(f->matchNewer(newerCount, olderCount), 0);
  f->finish();
  EXPECT_EQ(f->disk.files["new"], expected);
  EXPECT_EQ(f->disk.files["log"], kNewHere + "NEW.ZIP 3\n\n");
  EXPECT_EQ(f->classifier.active, HeaderFormat::DirectoryKeyword);
  // The header line installed the format but was matched by no newer line, so its slot keeps its
  // text.
  EXPECT_EQ(MergeFixture::nonEmpty(f->olderLines, olderCount),
            std::vector<std::string>{"Directory /pub/x"});
}

}  // namespace
}  // namespace korven
