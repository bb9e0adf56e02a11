// The optimised matcher against the straightforward one, which the plain scans choose, on
// generated directories: the same bytes in the new index and the log, the same counters, the same
// older lines left for the deleted-files block, the same active classifier afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "comparer/merging/file_matching.h"
#include "comparer/merging/merge_fixture.h"
#include "comparer/merging/older_directory.h"

namespace korven {
namespace {

// Names that collide in every way namesEqual allows, and some that nearly do.
const char* const kStems[] = {
    "FOO.ZIP",
    "foo.zip",
    "Foo.Zip",
    "MY_TOOL.ZIP",
    "my-tool.zip",
    "MY-TOOL.ZIP",
    "my_tool.zip",
    "--",
    "__",
    "-_-",
    "A",
    "a",
    "AB",
    "FOO.ZIPX",
    "\xe9T\xc9",
    "\xc9T\xc9",
    "[A]",
    "{a}",
    "x",
    "X@BAR",
    "xbar",
    "DIRECTORY",
    "games",
    "AREA:games",
    "LONG_NAME-OF_16C",  // a word, and a last word that overlaps it
    "long_name-of_16c",
    "a_name_of_23_chars_here",
    "A-NAME-OF-23-CHARS-HERE",
    "\xe1_\xfa_\xfb_\x7f\xc0name",
    "A123456789B123456789C123456789D123456789E123456789F1",  // 52: cut to 50 in the name
    "A123456789B123456789C123456789D123456789E123456789F2",
};
const char* const kMarks[] = {"",  "",    "",  "@",  "%",  "^", "^-",
                              "?", "@%^", "-", "--", "@@", "x", "X"};
const char* const kRests[] = {"", " 120", " 1024 1994-01-01 Some tool", "\t7", " : x", "   "};
// Lines that are no plain file line: blanks, directives, markers, header look-alikes.
const char* const kOddLines[] = {
    "   ",
    "\t ",
    " ",
    "-----",
    "@@ x",
    "#COMMENT",
    "#COMMENT NOCOPY",
    "#ENDCOMMENT",
    "**NEW** FOO.ZIP 3",
    "**new** foo.zip",
    "**NEW** **NEW** FOO.ZIP",
    "**NEW** ",
    "**NEW** Directory /pub/x",
    "**NEW** games :",
    "**NEW** File area: 7",
    "Directory /pub/y",
    "games :",
    "FILEAREA:stuff",
    "** NEW DIRECTORY **",
    "\tcontinued",
    "\t",
    " FOO.ZIP indented",
};

struct Generator {
  std::mt19937 random;
  explicit Generator(unsigned seed) : random(seed) {}
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }
  template <size_t N>
  const char* any(const char* const (&list)[N]) {
    return list[pick(N)];
  }

  std::string line() {
    switch (pick(10)) {
      case 0:
        return any(kOddLines);
      case 1:
        return "";
      default: {
        std::string l = std::string(any(kMarks)) + any(kStems) + any(kRests);
        // A NUL, wherever it stands, is a character like any other.
        if (pick(16) == 0) l.insert(pick(l.size() + 1), 1, '\0');
        return l;
      }
    }
  }

  std::vector<std::string> lines(size_t count) {
    std::vector<std::string> result;
    for (size_t i = 0; i < count; ++i) result.push_back(line());
    return result;
  }

  // A newer directory with comment blocks of both kinds, each closed.
  std::vector<std::string> newer(size_t count) {
    std::vector<std::string> result;
    while (result.size() < count) {
      size_t what = pick(20);
      if (what == 0 || what == 1) {
        result.push_back(what == 0 ? "#COMMENT" : "#comment nocopy");
        for (size_t n = pick(4); n > 0; --n) {
          std::string l = line();
          if (l.rfind('#', 0) != 0) result.push_back(l);
        }
        result.push_back("#ENDCOMMENT");
      } else {
        std::string l = line();
        if (l.rfind('#', 0) != 0) result.push_back(l);
      }
    }
    result.resize(count);
    return result;
  }
};

struct MatchSetup {
  HeaderFormat format;
  uint16_t flags;
  const char* set;
  uint16_t continuation;
};

std::unique_ptr<MergeFixture> makeFixture(const MatchSetup& s) {
  auto f = std::make_unique<MergeFixture>();
  f->classifier.active = s.format;
  if (s.format == HeaderFormat::UserPattern) {
    std::snprintf(f->classifier.pattern.prefixText, sizeof f->classifier.pattern.prefixText, "%s",
                  "Area ");
    f->classifier.pattern.prefixLength = 5;
    std::snprintf(f->classifier.pattern.suffixText, sizeof f->classifier.pattern.suffixText, "%s",
                  ":");
    f->classifier.pattern.suffixLength = 1;
  }
  f->options.flags = s.flags;
  std::snprintf(f->options.SpecialCharacterSet, sizeof f->options.SpecialCharacterSet, "%s", s.set);
  f->options.ContinuationCharacter = s.continuation;
  f->counters.newFiles = 7;
  return f;
}

struct Outcome {
  std::string index;
  std::string log;
  std::vector<std::string> olderSlots;
  std::vector<std::string> newerSlots;
  uint32_t newFiles;
  HeaderFormat active;
};

Outcome outcome(MergeFixture& f, uint16_t newerCount, uint16_t olderCount) {
  f.finish();
  Outcome o{f.disk.files["new"], f.disk.files["log"], {}, {},
            f.counters.newFiles, f.classifier.active};
  for (uint16_t j = 0; j < olderCount; ++j) o.olderSlots.emplace_back(f.olderLines.text(j));
  for (uint16_t i = 0; i < newerCount; ++i) o.newerSlots.emplace_back(f.newerLines[i]);
  return o;
}

void expectSame(const Outcome& fast, const Outcome& reference, const std::string& what) {
  EXPECT_EQ(fast.index, reference.index) << what;
  EXPECT_EQ(fast.log, reference.log) << what;
  EXPECT_EQ(fast.olderSlots, reference.olderSlots) << what;
  EXPECT_EQ(fast.newerSlots, reference.newerSlots) << what;
  EXPECT_EQ(fast.newFiles, reference.newFiles) << what;
  EXPECT_EQ(fast.active, reference.active) << what;
}

const MatchSetup kSetups[] = {
    {HeaderFormat::DirectoryKeyword, 0, "@%^-?", '\t'},
    {HeaderFormat::DirectoryKeyword, suppressNewMarks, "@%^-?", '\t'},
    {HeaderFormat::DirectoryKeyword, allowBothSets, "@%^-?", '\t'},
    {HeaderFormat::DirectoryKeyword, allowBothSets | suppressNewMarks, "@%^-?", 0},  // option A
    {HeaderFormat::ColonForm, customSet, "", '\t'},
    {HeaderFormat::AreaKeyword, customSet, "@x", '\t'},
    {HeaderFormat::UserPattern, customSet | allowBothSets, "X-", '\t'},
    {HeaderFormat::AutoDetect, 0, "@%^-?", '\t'},
    {HeaderFormat::AutoDetect, customSet, "@x", 0},
};

std::string describe(const MatchSetup& s, unsigned seed) {
  return "format " + std::to_string(static_cast<int>(s.format)) + " flags " +
         std::to_string(s.flags) + " set '" + s.set + "' seed " + std::to_string(seed);
}

// Slot contents given straight to the matcher, empty slots and odd lines included.
TEST(MatcherEquivalence, GeneratedBlocks) {
  for (const MatchSetup& s : kSetups) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
      Generator g(seed);
      size_t size = seed % 5 == 0 ? 500 : g.pick(60) + 1;
      std::vector<std::string> older = g.lines(g.pick(size) + 1);
      std::vector<std::string> newer = g.newer(size);
      auto olderCount = static_cast<uint16_t>(older.size());
      auto newerCount = static_cast<uint16_t>(newer.size());
      auto fast = makeFixture(s);
      auto reference = makeFixture(s);
      reference->usePlainScans();
      for (MergeFixture* f : {fast.get(), reference.get()}) {
        MergeFixture::fill(f->olderLines, older);
        f->newerLines = newer;
      }
      EXPECT_EQ(fast->matchNewer(newerCount, olderCount), 0);
      EXPECT_EQ(reference->matchNewer(newerCount, olderCount), 0);
      expectSame(outcome(*fast, newerCount, olderCount),
                 outcome(*reference, newerCount, olderCount), describe(s, seed));
    }
  }
}

// Older directories as the merge pass loads them from a file (comment blocks, continuation and
// empty lines dropped, leading "**NEW** " removed in place), newer ones as read.
TEST(MatcherEquivalence, LoadedDirectories) {
  for (const MatchSetup& s : kSetups) {
    for (unsigned seed = 100; seed < 140; ++seed) {
      Generator g(seed);
      size_t size = seed % 7 == 0 ? 500 : g.pick(80) + 1;
      std::vector<std::string> olderText = g.newer(size);
      std::vector<std::string> newer = g.newer(g.pick(size) + 1);
      auto newerCount = static_cast<uint16_t>(newer.size());
      std::string file;
      for (const std::string& l : olderText) file += l + "\r\n";
      auto fast = makeFixture(s);
      auto reference = makeFixture(s);
      reference->usePlainScans();
      uint16_t loaded[2];
      auto names = std::make_unique<LoadedNames>();
      int n = 0;
      for (MergeFixture* f : {fast.get(), reference.get()}) {
        f->disk.files["older"] = file;
        InputFile input(f->disk, widestScan());
        ASSERT_TRUE(input.open("older"));
        loaded[n] = loadOlderDirectory(f->context, input, static_cast<uint16_t>(size),
                                       n == 0 ? names.get() : nullptr);
        ++n;
        f->newerLines = newer;
      }
      ASSERT_EQ(loaded[0], loaded[1]);
      // The fast side also takes the names that loading learnt.
      EXPECT_EQ(fast->matchNewer(newerCount, loaded[0], names.get()), 0);
      EXPECT_EQ(reference->matchNewer(newerCount, loaded[0]), 0);
      expectSame(outcome(*fast, newerCount, loaded[0]), outcome(*reference, newerCount, loaded[0]),
                 describe(s, seed));
    }
  }
}

// The corner the cache must not hide: auto-detection still active in the merge pass, and an
// older line that loading stripped of its "**NEW** " is now a header; the straightforward
// search switches the format at it, and so must the optimised one, at the same comparison.
TEST(MatcherEquivalence, FormatSwitchDuringMatching) {
  // The straightforward search: "Directory" (newer) is a file line named DIRECTORY under
  // AutoDetect; looking for it, the search meets "Directory /pub/x", which installs
  // DirectoryKeyword, under which the older "Directory" is Blank with an empty name: no match.
  // The third newer line, now Blank too, matches it.
  const std::vector<std::string> older = {"A.ZIP 1", "Directory /pub/x", "Directory"};
  const std::vector<std::string> newer = {"Directory", "A.ZIP 2", "Directory"};
  MatchSetup s{HeaderFormat::AutoDetect, 0, "@%^-?", '\t'};
  auto fast = makeFixture(s);
  auto reference = makeFixture(s);
  reference->usePlainScans();
  for (MergeFixture* f : {fast.get(), reference.get()}) {
    MergeFixture::fill(f->olderLines, older);
    f->newerLines = newer;
  }
  fast->matchNewer(3, 3);
  reference->matchNewer(3, 3);
  Outcome o = outcome(*fast, 3, 3);
  expectSame(o, outcome(*reference, 3, 3), "switch");
  EXPECT_EQ(o.index, "**NEW** Directory\nA.ZIP 2\nDirectory\n");
  EXPECT_EQ(o.active, HeaderFormat::DirectoryKeyword);
}

}  // namespace
}  // namespace korven
