/*
 * Checks the read pass against small indexes written out in full, comparing its status and the
 * record it leaves for each directory. A case's text becomes a file on the fixture's disk, is
 * opened as an InputFile and read by readDirectoryTable, and the names are then rebuilt through a
 * NameReader. Where an error status is expected the check ends there, so such cases list no
 * records.
 */
#include "comparer/reading/directory_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comparer/reading/reading_fixture.h"

namespace korven {
namespace {

struct Expected {
  std::string name;
  int64_t headerPosition;
  // Blank lines before the first counted line belong to it: "Directory a\n\n \n" gives 12 + 1 + 2
  // = 15.
  uint32_t headerLength;
  uint16_t lineCount;
};

struct TableCase {
  const char* name;
  std::string index;
  // Lines taken unclassified after a header: with 2, "#COMMENT" and "Directory b" join the header
  // block, 12 + 9 + 12 = 33 bytes.
  int16_t headerSkipLines;
  int status;
  std::vector<Expected> records;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the case's name.
void PrintTo(const TableCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadPass : public testing::TestWithParam<TableCase> {};

TEST_P(ReadPass, RecordsOfEachDirectory) {
  const TableCase& c = GetParam();
  ReadingFixture fixture;
  fixture.options.headerSkipLines = c.headerSkipLines;
  fixture.disk.files["index"] = c.index;
  InputFile input(fixture.disk, widestScan());
  ASSERT_TRUE(input.open("index"));
  // Kept from case to case, so a read starts on the storage and old records of the one before; the
  // pass resets count and names, and clears a record before filling it.
  static DirectoryTable table;
  EXPECT_EQ(readDirectoryTable(fixture.reading, input, table), c.status);
  // After an error the directory still open has not been added to count, so the table is not
  // compared.
  if (c.status != 0) return;
  ASSERT_EQ(table.count, c.records.size());
  ASSERT_EQ(table.names.size(), c.records.size());
  NameReader names(table.names);
  for (uint32_t i = 0; i < c.records.size(); ++i) {
    const DirectoryRecord& record = table.records[i];
    EXPECT_EQ(names(i), c.records[i].name) << i;
    EXPECT_EQ(record.headerPosition, c.records[i].headerPosition) << i;
    EXPECT_EQ(record.headerLength, c.records[i].headerLength) << i;
    EXPECT_EQ(record.lineCount, c.records[i].lineCount) << i;
  }
  EXPECT_TRUE(input.failed());
}

// File lines "f0 1", "f1 1" and so on. The limit refuses only counts above 500, so lines(500)
// passes and lines(501) gives -3.
std::string lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += 'f';
    text += std::to_string(i);
    text += " 1\n";
  }
  return text;
}

// "** NEW DIRECTORY **\n" takes 20 bytes, so in MarkerAfterAnEmptyDirectory the second header
// stands at 12 + 20 + 6 = 38, and the stray line counts for neither directory. The length 30 in
// NamesHoldTheirNuls keeps the literal from ending at its first NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadPass,
    testing::Values(
        TableCase{"Empty", "", 0, 0, {}},
        TableCase{"SingleHeader", "Directory a\n", 0, 0, {{"A", 0, 12, 0}}},
        TableCase{"HeaderWithoutLineEnd", "Directory a", 0, 0, {{"A", 0, 11, 0}}},
        TableCase{"BlanksBeforeTheFirstFileBelongToTheHeader",
                  "Directory a\n\n \nx 1\n\ny 2\n",
                  0,
                  0,
                  {{"A", 0, 15, 3}}},
        TableCase{"CarriageReturnsCountInPositions",
                  "Directory a\r\nx 1\r\nDirectory b\r\n",
                  0,
                  0,
                  {{"A", 0, 13, 1}, {"B", 18, 13, 0}}},
        TableCase{"MarkerBeforeTheFirstHeader",
                  "** NEW DIRECTORY **\nDirectory a\nx\n",
                  0,
                  0,
                  {{"A", 20, 12, 1}}},
        TableCase{"MarkerEndsTheDirectoryBeforeIt",
                  "Directory a\nx\n** NEW DIRECTORY **\nDirectory b\ny\n",
                  0,
                  0,
                  {{"A", 0, 12, 1}, {"B", 34, 12, 1}}},
        TableCase{"MarkerAfterAnEmptyDirectory",
                  "Directory a\n** NEW DIRECTORY **\nstray\nDirectory b\ny\n",
                  0,
                  0,
                  {{"A", 0, 12, 0}, {"B", 38, 12, 1}}},
        TableCase{"TitleLinesAreNeverClassified",
                  "Directory a\n#COMMENT\nDirectory b\nx\n",
                  2,
                  0,
                  {{"A", 0, 33, 1}}},
        TableCase{"TitleLinesRunOut", "Directory a\nx\n", 2, -1, {}},
        TableCase{"HeaderInsideACommentIsALine",
                  "Directory a\n#COMMENT\nDirectory b\n#ENDCOMMENT\n",
                  0,
                  0,
                  {{"A", 0, 12, 3}}},
        TableCase{"NamesHoldTheirNuls",
                  std::string("Directory a\0b\nx\nDirectory a\0c\n", 30),
                  0,
                  0,
                  {{std::string("A\0B", 3), 0, 14, 1}, {std::string("A\0C", 3), 16, 14, 0}}},
        TableCase{"ContinuationLinesCount", "Directory a\nx 1\n\tmore\n", 0, 0, {{"A", 0, 12, 2}}},
        TableCase{
            "FiveHundredLinesAtTheEnd", "Directory a\n" + lines(500), 0, 0, {{"A", 0, 12, 500}}},
        TableCase{"FiveHundredAndOneLinesAtTheEnd", "Directory a\n" + lines(501), 0, -3, {}},
        TableCase{"FiveHundredAndOneLinesBeforeAHeader",
                  "Directory a\n" + lines(501) + "Directory b\n",
                  0,
                  -3,
                  {}},
        TableCase{
            "NoCopyStartInsideAComment", "Directory a\n#COMMENT\n#COMMENT NOCOPY\n", 0, -4, {}},
        TableCase{"EndOfFileInsideAComment", "Directory a\n#COMMENT NOCOPY\nx\n", 0, -5, {}},
        TableCase{"EndWithoutStart", "Directory a\n#ENDCOMMENT\n", 0, -6, {}}),
    [](const testing::TestParamInfo<TableCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korven
