#include "comparer/reading/listing_classifier.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "comparer/reading/line_classifier.h"

namespace korven {
namespace {

constexpr int kNone = -1;

constexpr int at(int hours, int minutes) {
  return hours * 60 + minutes;
}

struct Case {
  std::string line;
  LineKind kind;
  std::string name = "";  // of an entry or a header
  char type = 0;
  std::string size = "";
  ListingDate date = {};
  std::string marks = "";
  std::string target = "";
  std::string lineAfter = "";  // what classifyLine leaves of the line; empty: all of it
};

// An entry line with the given mode and what follows the owner and group.
std::string entry(const std::string& mode, const std::string& rest) {
  return mode + "   1 ftp      net   " + rest;
}

const std::string kLongName = std::string(60, 'n') + " with blanks " + std::string(80, 'N');

// The fast reader and the plain one, the reference, agree on whether text is an entry and on
// every part of one.
void expectSameReading(std::string_view text, const ListingMarks& marks) {
  ListingEntry fast;
  ListingEntry plain;
  bool isEntry = readListingEntry(text, marks, fast);
  ASSERT_EQ(isEntry, readListingEntryPlainly(text, marks, plain)) << '"' << text << '"';
  if (!isEntry) return;
  EXPECT_EQ(fast.marks.data(), plain.marks.data());
  EXPECT_EQ(fast.marks.size(), plain.marks.size());
  EXPECT_EQ(fast.type, plain.type);
  EXPECT_EQ(fast.size.data(), plain.size.data());
  EXPECT_EQ(fast.size.size(), plain.size.size());
  EXPECT_EQ(fast.name.data(), plain.name.data());
  EXPECT_EQ(fast.name.size(), plain.name.size());
  EXPECT_EQ(fast.target.data(), plain.target.data());
  EXPECT_EQ(fast.target.size(), plain.target.size());
  EXPECT_EQ(fast.date.month, plain.date.month);
  EXPECT_EQ(fast.date.day, plain.date.day);
  EXPECT_EQ(fast.date.year, plain.date.year);
  EXPECT_EQ(fast.date.minutes, plain.date.minutes);
}

void expectCases(const Case* begin, const Case* end, const char* set = "@%^-?") {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE('"' + c->line + '"');
    LineClassifier classifier{widestScan()};
    classifier.useListing(set);
    std::string_view line = c->line;
    Name name;
    name.assign("LEFT OVER");
    LineKind kind = classifyLine(classifier, line, name);
    EXPECT_EQ(kind, c->kind);
    EXPECT_EQ(name.view(), c->name);
    EXPECT_EQ(line, c->lineAfter.empty() ? c->line : c->lineAfter);
    ListingEntry parts;
    classifyListingLine(c->line, ListingMarks(set), parts);
    expectSameReading(c->line, ListingMarks(set));
    if (kind != FileLine) continue;
    EXPECT_EQ(parts.name, c->name);
    EXPECT_EQ(parts.type, c->type);
    EXPECT_EQ(parts.size, c->size);
    EXPECT_EQ(parts.marks, c->marks);
    EXPECT_EQ(parts.target, c->target);
    EXPECT_EQ(parts.date.month, c->date.month);
    EXPECT_EQ(parts.date.day, c->date.day);
    EXPECT_EQ(parts.date.year, c->date.year);
    EXPECT_EQ(parts.date.minutes, c->date.minutes);
  }
}

template <size_t N>
void expectCases(const Case (&cases)[N], const char* set = "@%^-?") {
  expectCases(cases, cases + N, set);
}

TEST(ListingClassifier, EveryTypeLetterAndModeSuffix) {
  const ListingDate year = {11, 12, 1997, kNone};
  const Case cases[] = {
      {entry("-rw-r--r--", "882 Nov 12  1997 00Index"), FileLine, "00Index", '-', "882", year},
      {entry("drwxr-xr-x", "1024 Nov 12  1997 pub"), FileLine, "pub", 'd', "1024", year},
      {entry("lrwxrwxrwx", "9 Nov 12  1997 compilers -> Compilers"), FileLine, "compilers", 'l',
       "9", year, "", "Compilers"},
      {entry("prw-r--r--", "0 Nov 12  1997 fifo"), FileLine, "fifo", 'p', "0", year},
      {entry("srwxrwxrwx", "0 Nov 12  1997 socket"), FileLine, "socket", 's', "0", year},
      {entry("Dr--r--r--", "0 Nov 12  1997 door"), FileLine, "door", 'D', "0", year},
      {entry("Crw-------", "7 Nov 12  1997 contiguous"), FileLine, "contiguous", 'C', "7", year},
      {entry("Mrw-------", "7 Nov 12  1997 migrated"), FileLine, "migrated", 'M', "7", year},
      {entry("nrw-------", "7 Nov 12  1997 network"), FileLine, "network", 'n', "7", year},
      {entry("Prw-------", "7 Nov 12  1997 port"), FileLine, "port", 'P', "7", year},
      {entry("w---------", "0 Nov 12  1997 whiteout"), FileLine, "whiteout", 'w', "0", year},
      {entry("?rw-------", "7 Nov 12  1997 unknown"), FileLine, "unknown", '?', "7", year},
      // Set-id, sticky and locking letters, and an unknown permission.
      {entry("-rwsr-Sr-T", "5 Nov 12  1997 a"), FileLine, "a", '-', "5", year},
      {entry("drwxrwxrwt", "5 Nov 12  1997 tmp"), FileLine, "tmp", 'd', "5", year},
      {entry("-rw-r-lr-L", "5 Nov 12  1997 b"), FileLine, "b", '-', "5", year},
      {entry("-rw-?-----", "5 Nov 12  1997 c"), FileLine, "c", '-', "5", year},
      // An ACL, an SELinux context, extended attributes.
      {entry("-rw-r--r--+", "5 Nov 12  1997 acl"), FileLine, "acl", '-', "5", year},
      {entry("-rw-r--r--.", "5 Nov 12  1997 context"), FileLine, "context", '-', "5", year},
      {entry("-rw-r--r--@", "5 Nov 12  1997 xattr"), FileLine, "xattr", '-', "5", year},
      // Devices: "1," and "3" in two fields, or "1,3" in one; with the group or without it.
      {entry("crw-rw-rw-", "1,   3 Nov 12  1997 null"), FileLine, "null", 'c', "1,   3", year},
      {entry("brw-rw----", "8,0 Nov 12  1997 sda"), FileLine, "sda", 'b', "8,0", year},
      {"crw-rw-rw- 1 root 1, 3 Nov 12  1997 null", FileLine, "null", 'c', "1, 3", year},
      {"crw-rw-rw- 1 0 0 1, 3 Nov 12  1997 null", FileLine, "null", 'c', "1, 3", year},
  };
  expectCases(cases);
}

TEST(ListingClassifier, OwnersGroupsAndTheFourDateForms) {
  const Case cases[] = {
      // Numeric owner and group; no group; a group that ends in a digit; an owner named like
      // a month (the date is looked for from the fourth field on).
      {"-rw-r--r-- 1 1000 1000 5 Jul 12 04:44 a",
       FileLine,
       "a",
       '-',
       "5",
       {7, 12, kNone, at(4, 44)}},
      {"-rw-r--r-- 1 ftp 882 Jul 12 04:44 a", FileLine, "a", '-', "882", {7, 12, kNone, at(4, 44)}},
      {"-rw-r--r-- 1 1000 882 Jul 12 04:44 a",
       FileLine,
       "a",
       '-',
       "882",
       {7, 12, kNone, at(4, 44)}},
      {"-rw-r--r-- 1 ftp grp1 5 Jul 2 2000 a", FileLine, "a", '-', "5", {7, 2, 2000, kNone}},
      {"-rw-r--r-- 1 Jan Feb 5 Mar 3 2000 a", FileLine, "a", '-', "5", {3, 3, 2000, kNone}},
      // ls's default, in any case, and -T.
      {"-rw-r--r-- 1 a b 5 jul 1 23:59 a", FileLine, "a", '-', "5", {7, 1, kNone, at(23, 59)}},
      {"-rw-r--r-- 1 a b 5 DEC 31 1969 a", FileLine, "a", '-', "5", {12, 31, 1969, kNone}},
      {"-rw-r--r-- 1 a b 5 Jul 12 04:44:09 2000 a",
       FileLine,
       "a",
       '-',
       "5",
       {7, 12, 2000, at(4, 44)}},
      // ISO: the date alone, with a time, with a fraction and a zone; and MM-DD with a time.
      {"-rw-r--r-- 1 a b 5 2000-07-12 a", FileLine, "a", '-', "5", {7, 12, 2000, kNone}},
      {"-rw-r--r-- 1 a b 5 2000-07-12 04:44 a", FileLine, "a", '-', "5", {7, 12, 2000, at(4, 44)}},
      {"-rw-r--r-- 1 a b 5 2000-07-12 04:44:09 a",
       FileLine,
       "a",
       '-',
       "5",
       {7, 12, 2000, at(4, 44)}},
      {"-rw-r--r-- 1 a b 5 2000-07-12 04:44:09.123456789 +0100 a",
       FileLine,
       "a",
       '-',
       "5",
       {7, 12, 2000, at(4, 44)}},
      {"-rw-r--r-- 1 a b 5 2000-07-12 04:44 -0500 a",
       FileLine,
       "a",
       '-',
       "5",
       {7, 12, 2000, at(4, 44)}},
      {"-rw-r--r-- 1 a b 5 07-12 04:44 a", FileLine, "a", '-', "5", {7, 12, kNone, at(4, 44)}},
      // What follows a complete date is the name, even when it looks like more of one.
      {"-rw-r--r-- 1 a b 5 Jul 12 04:44 2000",
       FileLine,
       "2000",
       '-',
       "5",
       {7, 12, kNone, at(4, 44)}},
      {"-rw-r--r-- 1 a b 5 Jul 12 2000 Jul 12 2000",
       FileLine,
       "Jul 12 2000",
       '-',
       "5",
       {7, 12, 2000, kNone}},
      {"-rw-r--r-- 1 a b 5 2000-07-12 +0100", FileLine, "+0100", '-', "5", {7, 12, 2000, kNone}},
      // Tabs between the fields.
      {"-rw-r--r--\t1\tftp\tnet\t5\tJul\t12\t2000\tname",
       FileLine,
       "name",
       '-',
       "5",
       {7, 12, 2000, kNone}},
  };
  expectCases(cases);
}

TEST(ListingClassifier, NamesAreTheRestOfTheLineWhole) {
  const ListingDate date = {7, 12, 2000, kNone};
  const std::string head = "-rw-r--r-- 1 a b 5 Jul 12  2000 ";
  const std::string link = "lrwxrwxrwx 1 a b 5 Jul 12  2000 ";
  const Case cases[] = {
      {head + "  leading", FileLine, "  leading", '-', "5", date},
      {head + "inner  blanks\tand a tab", FileLine, "inner  blanks\tand a tab", '-', "5", date},
      {head + "trailing  ", FileLine, "trailing  ", '-', "5", date},
      {head + " ", FileLine, " ", '-', "5", date},
      {head + std::string("a\0b", 3), FileLine, std::string("a\0b", 3), '-', "5", date},
      {head + "Readme.TXT", FileLine, "Readme.TXT", '-', "5", date},
      {head + kLongName, FileLine, kLongName, '-', "5", date},
      // The first " -> " of a link ends its name; in any other entry it is part of the name.
      {link + "a -> b -> c", FileLine, "a", 'l', "5", date, "", "b -> c"},
      {link + "dangling", FileLine, "dangling", 'l', "5", date},
      {link + "a ->b", FileLine, "a ->b", 'l', "5", date},
      {head + "a -> b", FileLine, "a -> b", '-', "5", date},
      {head + "dir:", FileLine, "dir:", '-', "5", date},
  };
  expectCases(cases);
}

TEST(ListingClassifier, MarksBeforeTheMode) {
  const ListingDate date = {7, 12, 2000, kNone};
  const std::string rest = " 1 a b 5 Jul 12 2000 f";
  const Case cases[] = {
      {"@-rw-r--r--" + rest, FileLine, "f", '-', "5", date, "@"},
      {"^--rw-r--r--" + rest, FileLine, "f", '-', "5", date, "^-"},
      {"@%^-?drwxr-xr-x+" + rest, FileLine, "f", 'd', "5", date, "@%^-?"},
      {"  ?-rw-r--r--" + rest, FileLine, "f", '-', "5", date, "?"},
      // No mark: the line names no file.
      {"x-rw-r--r--" + rest, Blank},
      {"@ -rw-r--r--" + rest, Blank},
  };
  expectCases(cases);
  // Letters of a custom set, in either case; the default marks are no marks then.
  const Case custom[] = {
      {"a-rw-r--r--" + rest, FileLine, "f", '-', "5", date, "a"},
      {"Ab-rw-r--r--" + rest, FileLine, "f", '-', "5", date, "Ab"},
      {"@-rw-r--r--" + rest, Blank},
  };
  expectCases(custom, "AB");
}

TEST(ListingClassifier, LinesThatLookAlmostLikeEntriesNameNoFile) {
  const Case cases[] = {
      // A bad mode: too short, a bad type, a bad permission, a bad suffix, too long.
      {"-rw-r--r- 1 a b 5 Jul 12 2000 f", Blank},
      {"xrw-r--r-- 1 a b 5 Jul 12 2000 f", Blank},
      {"-rw-r--r-z 1 a b 5 Jul 12 2000 f", Blank},
      {"-rw-r--r--x 1 a b 5 Jul 12 2000 f", Blank},
      {"-rw-r--r--++ 1 a b 5 Jul 12 2000 f", Blank},
      // ls on an entry it cannot read; no link count.
      {"l????????? ? ? ? ?            ? broken", Blank},
      {"-rw-r--r-- ftp net 5 Jul 12 2000 f", Blank},
      // No date: a bad day, a bad time, no year after seconds, a bad ISO date, nothing before
      // the date that ends in a digit.
      {"-rw-r--r-- 1 a b 5 Jul 32 2000 f", Blank},
      {"-rw-r--r-- 1 a b 5 Jul 12 24:00 f", Blank},
      {"-rw-r--r-- 1 a b 5 Jul 12 04:44:09 f", Blank},
      {"-rw-r--r-- 1 a b 5 2000-13-12 f", Blank},
      {"-rw-r--r-- 1 a b five Jul 12 2000 f", Blank},
      // Nothing after the date, or only the blank ls writes after it.
      {"-rw-r--r-- 1 a b 5 Jul 12 2000", Blank},
      {"-rw-r--r-- 1 a b 5 Jul 12 2000 ", Blank},
      {"lrwxrwxrwx 1 a b 5 Jul 12 2000  -> target", Blank},
      // A near entry ending in ":" is a header.
      {"-rw-r--r-- 1 a b 5 Jul 12 2000:", DirectoryHeader, "-rw-r--r-- 1 a b 5 Jul 12 2000"},
  };
  expectCases(cases);
}

TEST(ListingClassifier, HeadersTotalsMarkersAndDirectives) {
  const std::string file = "-rw-r--r-- 1 a b 5 Jul 12 2000 f";
  const Case cases[] = {
      {".:", DirectoryHeader, "."},
      {"./pub/games:", DirectoryHeader, "./pub/games"},
      {"pub/games:", DirectoryHeader, "pub/games"},
      {"/abs/path:", DirectoryHeader, "/abs/path"},
      {"  with blanks :", DirectoryHeader, "  with blanks "},
      {"a:b::", DirectoryHeader, "a:b:"},
      {"./" + kLongName + ":", DirectoryHeader, "./" + kLongName},
      {":", Blank},
      {"dir: x", Blank},
      {"total 1234", Blank},
      {"total 0", Blank},
      {"", Blank},
      {" \t ", Blank},
      {"ls: cannot open directory ./secret: Permission denied", Blank},
      // The comparer's markup.
      {"#COMMENT NOCOPY", NoCopyCommentStart},
      {"#comment", CommentStart},
      {"#ENDCOMMENT", CommentEnd},
      {"#x:", DirectoryHeader, "#x"},
      {"** NEW DIRECTORY **", NewDirectoryMarker},
      {"** new directory ** pub:", NewDirectoryMarker},
      // After "**NEW** " the rest is an entry or names no file, never a header.
      {"**NEW** " + file, FileLine, "f", '-', "5", {7, 12, 2000, kNone}, "", "", file},
      {"**new** @" + file, FileLine, "f", '-', "5", {7, 12, 2000, kNone}, "@", "", "@" + file},
      {"**NEW** total 5", Blank, "", 0, "", {}, "", "", "total 5"},
      {"**NEW** pub:", Blank, "", 0, "", {}, "", "", "pub:"},
      {"**NEW**" + file, Blank},
  };
  expectCases(cases);
}

// The fast reader finds the tokens of a line's first 64 bytes with one mask, and those after
// them one by one: every field of each date form, and of device numbers, moved across that edge,
// and lines of more fields than it keeps.
TEST(ListingClassifier, FastReaderAgreesWithThePlainOneAcrossTheWindow) {
  const std::string rests[] = {
      "882 Nov 12  1997 name with  blanks",
      "882 Jul 12 04:44 x",
      "882 Jul 12 04:44:09 2000 x",
      "882 2000-07-12 04:44:09.123456789 +0100 x",
      "882 2000-07-12 04:44 x",
      "882 2000-07-12 x",
      "882 07-12 04:44 x",
      "1,   3 Nov 12  1997 dev",
      "1,3 Nov 12  1997 dev",
      "9 Nov 12  1997 link -> target",
      "no date at all in this line",
      "882 Nov 12",
      "882 Nov 12  1997 ",
  };
  const ListingMarks marks("@%^-?");
  for (const std::string& rest : rests) {
    for (const char* mode : {"-rw-r--r--", "@^crw-r--r--+", "lrwxrwxrwx"}) {
      for (size_t pad = 0; pad < 70; ++pad) {
        std::string line = std::string(mode) + "   1 ftp " + std::string(pad, ' ') + "net " + rest;
        SCOPED_TRACE(line);
        expectSameReading(line, marks);
        expectSameReading(std::string(pad, ' ') + line, marks);
      }
    }
  }
  // More fields before the date than the fast reader keeps.
  std::string many = "-rw-r--r-- 1";
  for (int i = 0; i < 60; ++i) many += " f" + std::to_string(i);
  const std::string manyFields = many + " 5 Nov 12  1997 x";
  expectSameReading(manyFields, marks);
  ListingEntry entry;
  ASSERT_TRUE(readListingEntry(manyFields, marks, entry));
  EXPECT_EQ(entry.name, "x");
  EXPECT_EQ(entry.size, "5");
  expectSameReading(many, marks);
}

}  // namespace
}  // namespace korven
