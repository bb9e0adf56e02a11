#include "comparer/merging/older_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korven {
namespace {

// An older directory's lines: entries named by the strings, "" for a line that is no entry.
struct OlderLines {
  LineBlock lines;
  ListingMarks marks{"@"};
  OlderEntries entries;

  explicit OlderLines(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      lines.append(name.empty() ? "total 12" : "-rw-r--r-- 1 ftp net 5 Jul 12  2000 " + name);
    }
    entries.prepare(lines, static_cast<uint32_t>(names.size()), marks, false);
  }
  // What matching does with a slot it takes.
  void match(int32_t j) {
    if (j != OlderEntries::kNone) lines.empty(static_cast<size_t>(j));
  }
};

// Taking slot after slot in their order needs no chains; once a name is looked up they are
// built from the slots still unmatched, and give what they would have given from the start.
TEST(OlderEntries, TakenInOrderThenByName) {
  OlderLines older({"a", "", "b", "a", "c", "b"});
  EXPECT_TRUE(older.entries.takeIfFirst(0));  // a
  older.match(0);
  EXPECT_FALSE(older.entries.takeIfFirst(3));  // another a, but b's slot comes first
  EXPECT_TRUE(older.entries.takeIfFirst(2));   // b, past the line that is no entry
  older.match(2);
  int32_t a = older.entries.take("a");
  EXPECT_EQ(a, 3);
  older.match(a);
  EXPECT_EQ(older.entries.take("a"), OlderEntries::kNone);
  EXPECT_TRUE(older.entries.takeIfFirst(4));  // c
  EXPECT_FALSE(older.entries.takeIfFirst(4));
  EXPECT_EQ(older.entries.take("b"), 5);
  EXPECT_EQ(older.entries.take("c"), OlderEntries::kNone);
}

// A slot whose name an earlier unmatched slot holds is not the first of its name, before the
// chains and after.
TEST(OlderEntries, OnlyTheFirstUnmatchedSlotOfAName) {
  OlderLines older({"x", "y", "x"});
  EXPECT_FALSE(older.entries.takeIfFirst(1));  // x's slot 0 is unmatched
  EXPECT_EQ(older.entries.take("y"), 1);
  older.match(1);
  EXPECT_FALSE(older.entries.takeIfFirst(2));
  EXPECT_TRUE(older.entries.takeIfFirst(0));
  older.match(0);
  EXPECT_TRUE(older.entries.takeIfFirst(2));
  EXPECT_FALSE(older.entries.takeIfFirst(2));
}

// The next slot is taken by its text alone, entry or not, and only before the chains: after
// them a slot is found by its name.
TEST(OlderEntries, TheNextSlotTakenWhateverItHolds) {
  OlderLines older({"", "a", "b", "a"});
  EXPECT_FALSE(older.entries.takeIfNext(1));
  EXPECT_TRUE(older.entries.takeIfNext(0));  // "total 12"
  older.match(0);
  EXPECT_TRUE(older.entries.takeIfNext(1));
  older.match(1);
  EXPECT_EQ(older.entries.entry(1).name, "a");  // read, unread till now, from its line as loaded
  EXPECT_TRUE(older.entries.takeIfFirst(2));
  older.match(2);
  EXPECT_EQ(older.entries.take("a"), 3);
  EXPECT_FALSE(older.entries.takeIfNext(3));
}

}  // namespace
}  // namespace korven
