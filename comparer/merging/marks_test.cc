// The table of marks against the straightforward count over the set, on every short name of
// marks, letters, blanks and the bytes around them.
#include "comparer/merging/marks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace korven {
namespace {

TEST(MarkTable, CountsAndTellsMarkOnlyNamesAsTheSetDoes) {
  const char* const sets[] = {"@%^-?", "", "abc", "*#", "Zz0"};
  const char pieces[] = {'@', '%', '^', '-', '?', 'A', 'a',  'B',    'c',   'C',
                         'Z', 'z', '0', '*', '#', ' ', '\0', '\x80', '\xff'};
  for (const char* set : sets) {
    ComparerOptions options;
    std::snprintf(options.SpecialCharacterSet, sizeof options.SpecialCharacterSet, "%s", set);
    MarkTable table{options.SpecialCharacterSet};
    // Every name of up to three pieces.
    for (size_t n = 0; n < 1 + 19 + 19 * 19 + 19 * 19 * 19; ++n) {
      std::string name;
      for (size_t rest = n; rest != 0; rest = (rest - 1) / 19) name += pieces[(rest - 1) % 19];
      ASSERT_EQ(table.count(name), countMarks(options.SpecialCharacterSet, name))
          << set << " " << name;
      ASSERT_EQ(table.namesNoFile(name), namesNoFile(options, name)) << set << " " << name;
    }
  }
}

}  // namespace
}  // namespace korven
