// The shipped examples are what the programs write: the new index and log of the example pair,
// and that new index cleaned.
#include <gtest/gtest.h>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

std::string example(const char* name) {
  return harness::readFile(std::string(EXAMPLES_DIR) + "/" + name);
}

TEST(Examples, ComparingThePair) {
  harness::ProgramResult result = harness::runProgram(
      KORVEN_BINARY, {{"older.idx", "newer.idx", "new.idx", "changes.log"},
                      {{"older.idx", example("older.idx")}, {"newer.idx", example("newer.idx")}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.files["new.idx"], example("marked.idx"));
  EXPECT_EQ(result.files["changes.log"], example("changes.log"));
}

TEST(Examples, CleaningTheNewIndex) {
  harness::ProgramResult result = harness::runProgram(
      KORSWEEP_BINARY, {{"marked.idx", "cleaned.idx"}, {{"marked.idx", example("marked.idx")}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.files["cleaned.idx"], example("cleaned.idx"));
}

// A pair whose lines run from 129 to 70,000 characters in the prologue, comment blocks, headers,
// title lines (option S) and file lines, with rulers and a line of blanks: all kept whole.
TEST(Examples, ComparingTheLongLines) {
  harness::ProgramResult result = harness::runProgram(
      KORVEN_BINARY,
      {{"/S1", "long-older.idx", "long-newer.idx", "long-marked.idx", "long-changes.log"},
       {{"long-older.idx", example("long-older.idx")},
        {"long-newer.idx", example("long-newer.idx")}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.files["long-marked.idx"], example("long-marked.idx"));
  EXPECT_EQ(result.files["long-changes.log"], example("long-changes.log"));
}

TEST(Examples, CleaningTheLongLines) {
  harness::ProgramResult result = harness::runProgram(
      KORSWEEP_BINARY,
      {{"long-marked.idx", "long-cleaned.idx"}, {{"long-marked.idx", example("long-marked.idx")}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.files["long-cleaned.idx"], example("long-cleaned.idx"));
}

// An ls -lR listing pair: a new, a deleted and a changed file, an unchanged one whose date is
// written the other way, a link with a new target, a name with a blank, marks before modes.
TEST(Examples, ComparingTheListings) {
  harness::ProgramResult result = harness::runProgram(
      KORVEN_BINARY, {{"--ls", "listing-older.txt", "listing-newer.txt", "listing-marked.txt",
                       "listing-changes.log"},
                      {{"listing-older.txt", example("listing-older.txt")},
                       {"listing-newer.txt", example("listing-newer.txt")}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.files["listing-marked.txt"], example("listing-marked.txt"));
  EXPECT_EQ(result.files["listing-changes.log"], example("listing-changes.log"));
}

// The newer listing as sites publish it, gzip-compressed: the same new index.
TEST(Examples, ComparingTheCompressedListing) {
  harness::ProgramResult result = harness::runProgram(
      KORVEN_BINARY, {{"--ls", "listing-older.txt", "listing-newer.txt.gz", "listing-marked.txt"},
                      {{"listing-older.txt", example("listing-older.txt")},
                       {"listing-newer.txt.gz", example("listing-newer.txt.gz")}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.files["listing-marked.txt"], example("listing-marked.txt"));
}

TEST(Examples, CleaningTheListing) {
  harness::ProgramResult result = harness::runProgram(
      KORSWEEP_BINARY, {{"listing-marked.txt", "listing-cleaned.txt"},
                        {{"listing-marked.txt", example("listing-marked.txt")}}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.files["listing-cleaned.txt"], example("listing-cleaned.txt"));
}

}  // namespace
