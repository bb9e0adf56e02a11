// One matched directory's lines: new files marked, the user's marks carried over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "comparer/files/input_file.h"
#include "comparer/merging/merge_context.h"
#include "comparer/merging/older_directory.h"

namespace korven {

// Classifies each older line once and finds matches through a table of bare names; writes
// exactly what matchFilesStraightforward writes.
// With the names that loadOlderDirectory learnt for these older lines, those are not classified
// again.
int matchFiles(MergeContext& context, uint32_t newerCount, uint32_t olderCount,
               const LoadedNames* loaded = nullptr);
// The same, with the newer directory's lines read one at a time from newer (at the start of the
// directory's lines part) instead of from the newer line block.
int matchFiles(MergeContext& context, InputFile& newer, uint32_t newerCount, uint32_t olderCount,
               const LoadedNames* loaded);
// The plain search: every older line from the first slot, classified again at every
// comparison. The reference for tests, and what matchFiles falls back to when caching
// the older classifications could change a result (see file_matching.cc).
int matchFilesStraightforward(MergeContext& context, uint32_t newerCount, uint32_t olderCount);
// Whether a name is no more than marks (a ruler, say, or a line of blanks): no file.
bool namesNoFile(const ComparerOptions& options, std::string_view name);
// Same file: a to z without regard to case, and '-' equal to '_'.
bool namesEqual(std::string_view a, std::string_view b);
// The key under which the matcher files a name, of at most 50 characters of it: a to z as A to
// Z, '_' as '-', so that two names are namesEqual exactly when their keys are equal. key has
// room for kNameKeyCapacity bytes and gets eight NULs after the key. The key's length.
constexpr size_t kNameKeyCapacity = 64;
size_t nameKey(std::string_view name, char* key);

}  // namespace korven
