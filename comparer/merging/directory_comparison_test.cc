/*
 * Checks how the directories of two tables are matched and how the deleted ones are listed. The
 * tests fill both tables of a MergeFixture, run compareDirectoryLists on them and read the outcome
 * back as plain indexes. One test sets random tables against a search that tries each record in
 * turn. The deleted-directory cases compare the lists first, since writeDeletedDirectories goes by
 * the notFound flags which that leaves in the older table.
 */
#include "comparer/merging/directory_comparison.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "comparer/merging/merge_fixture.h"

namespace korven {
namespace {

// Replaces what the table held. Each record is reset, so no flag or match of an earlier use is
// left, and the names are appended in the order of the records because they are looked up by
// record index.
void setNames(DirectoryTable& table, const std::vector<std::string>& names) {
  table.count = static_cast<uint32_t>(names.size());
  table.records.reach(names.size());
  table.names.clear();
  for (size_t i = 0; i < names.size(); ++i) {
    table.records[i] = DirectoryRecord{};
    table.names.append(names[i]);
  }
}

// For each record, the index of its match, or -1 for a record marked notFound.
std::vector<int> matches(const DirectoryTable& table) {
  std::vector<int> result;
  for (uint32_t i = 0; i < table.count; ++i) {
    // The flag has to be looked at first: compareDirectoryLists leaves matchIndex untouched when
    // it finds no match.
    const DirectoryRecord& record = table.records[i];
    result.push_back((record.flags & notFound) ? -1 : record.matchIndex);
  }
  return result;
}

TEST(CompareDirectoryLists, MatchesByNameInBothDirections) {
  auto f = std::make_unique<MergeFixture>();
  const std::string fifty(50, 'q');
  setNames(f->olderTable, {"PUB/GAMES", "DOS-UTIL", "MOVED", "TWICE", "GONE", fifty});
  setNames(f->newerTable, {"moved", "pub/games", "DOS_UTIL", "TWICE", "TWICE", "FRESH", fifty});
  // "DOS-UTIL" and "GONE" have no partner here, "DOS_UTIL" and "FRESH" none the other way: case is
  // ignored, but "-" and "_" stay different. A name written twice matches its first record, so
  // "TWICE" gives 3, and both newer ones point to the older record 3.
  EXPECT_EQ(compareDirectoryLists(f->olderTable, f->newerTable), 2);
  EXPECT_EQ(compareDirectoryLists(f->newerTable, f->olderTable), 2);
  EXPECT_EQ(matches(f->olderTable), (std::vector<int>{1, -1, 0, 3, -1, 6}));
  EXPECT_EQ(matches(f->newerTable), (std::vector<int>{2, 0, -1, 3, 3, -1, 5}));
}

TEST(CompareDirectoryLists, EqualListsInAnotherOrder) {
  auto f = std::make_unique<MergeFixture>();
  setNames(f->olderTable, {"A", "B", "C"});
  setNames(f->newerTable, {"c", "a", "b"});
  // "A" is tried at record 0, fails and is found by hash at 1; "B" is then found at the expected
  // record 2; "C" would be expected at 3, past the end, and is found by hash at 0.
  EXPECT_EQ(compareDirectoryLists(f->olderTable, f->newerTable), 0);
  EXPECT_EQ(compareDirectoryLists(f->newerTable, f->olderTable), 0);
  EXPECT_EQ(matches(f->olderTable), (std::vector<int>{1, 2, 0}));
}

// The straight search: for each record, the first record of the other table with its name.
std::vector<int> firstOfEachName(const std::vector<std::string>& table,
                                 const std::vector<std::string>& other, bool listing) {
  std::vector<int> result;
  for (const std::string& name : table) {
    int found = -1;
    for (size_t j = 0; j < other.size() && found < 0; ++j) {
      if (listing ? listedDirectoryNamesEqual(name, other[j])
                  : directoryNamesEqual(name, other[j])) {
        found = static_cast<int>(j);
      }
    }
    result.push_back(found);
  }
  return result;
}

// Tables of the same names in nearly the same order, with names written twice, in other forms
// ("./x", other case), gone and new, and in another order: the records tried in order give what
// the straight search gives.
TEST(CompareDirectoryLists, MatchesAsTheStraightSearchInAnyOrder) {
  // A fixed seed, so a failing round comes back in the same build.
  std::mt19937 random(7);
  for (bool listing : {false, true}) {
    for (int round = 0; round < 200; ++round) {
      std::vector<std::string> older, newer;
      size_t count = random() % 300;
      // Up to 299 names from 400 numbers, so the older table often repeats a name too.
      for (size_t i = 0; i < count; ++i) older.push_back("pub/d" + std::to_string(random() % 400));
      for (const std::string& name : older) {
        switch (random() % 16) {
          case 0:
            break;  // gone
          case 1:
            newer.push_back("pub/n" + std::to_string(random() % 50));
            break;
          case 2:
            newer.push_back(name);
            newer.push_back(name);
            break;
          case 3:
            // Each kind of table gets the difference that its comparison ignores: "./pub/d7" for a
            // listing, "PUB/d7" for the others.
            newer.push_back(listing ? "./" + name : "PUB" + name.substr(3));
            break;
          default:
            newer.push_back(name);
        }
      }
      // Every fifth round, 40 of the 200, breaks the order, so the record expected next is mostly
      // the wrong one and the search by hash has to find the match.
      if (round % 5 == 0) std::shuffle(newer.begin(), newer.end(), random);
      auto f = std::make_unique<MergeFixture>();
      setNames(f->olderTable, older);
      setNames(f->newerTable, newer);
      compareDirectoryLists(f->olderTable, f->newerTable, listing);
      compareDirectoryLists(f->newerTable, f->olderTable, listing);
      ASSERT_EQ(matches(f->olderTable), firstOfEachName(older, newer, listing)) << round;
      ASSERT_EQ(matches(f->newerTable), firstOfEachName(newer, older, listing)) << round;
    }
  }
}

struct DeletedCase {
  const char* name;
  std::vector<std::string> older;
  std::vector<std::string> newer;
  uint16_t flags;
  std::string index;
  std::string log;
  uint32_t deleted;
};

class DeletedDirectories : public testing::TestWithParam<DeletedCase> {};

TEST_P(DeletedDirectories, ListedInTheNewIndexAndTheLog) {
  const DeletedCase& c = GetParam();
  auto f = std::make_unique<MergeFixture>();
  f->options.flags = c.flags;
  // A count left from before: the function must set it anew and not add to it, even when nothing
  // is deleted and it returns early.
  f->counters.deletedDirectories = 9;
  setNames(f->olderTable, c.older);
  setNames(f->newerTable, c.newer);
  // One direction is enough, as only the older table's flags are read.
  compareDirectoryLists(f->olderTable, f->newerTable);
  writeDeletedDirectories(f->context);
  f->finish();
  EXPECT_EQ(f->disk.files["new"], c.index);
  EXPECT_EQ(f->disk.files["log"], c.log);
  EXPECT_EQ(f->counters.deletedDirectories, c.deleted);
}

const std::string kTwoDeleted = "** Deleted directories:\n  /PUB/B\n  /PUB/D\n\n";

// In the first case the index text drops the last line end of the log's text, so "#ENDCOMMENT"
// stands where the log has its blank line, and the blank line follows it. With suppressNotFound
// the log and the count stay the same and only the index is left empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeletedDirectories,
    testing::Values(
        DeletedCase{
            "InOlderOrder",
            {"/PUB/A", "/PUB/B", "/PUB/C", "/PUB/D"},
            {"/PUB/C", "/PUB/A", "/PUB/NEW"},
            0,
            "#COMMENT NOCOPY\n" + kTwoDeleted.substr(0, kTwoDeleted.size() - 1) + "#ENDCOMMENT\n\n",
            kTwoDeleted,
            2},
        DeletedCase{"OptionFLeavesTheIndexAlone",
                    {"/PUB/A", "/PUB/B", "/PUB/C", "/PUB/D"},
                    {"/PUB/C", "/PUB/A"},
                    suppressNotFound,
                    "",
                    kTwoDeleted,
                    2},
        DeletedCase{"OnlyNewDirectories", {"/PUB/A"}, {"/PUB/A", "/PUB/NEW"}, 0, "", "", 0}),
    [](const testing::TestParamInfo<DeletedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korven
