// One matched directory's lines: new files marked, the user's marks carried over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comparer/files/input_file.h"
#include "comparer/merging/merge_context.h"

namespace korven {

// Classifies each older line once and finds matches through the context's table of bare names
// (OlderNames); writes exactly what matchFilesStraightforward writes. With the names that
// loadOlderDirectory learnt for these older lines, those are not classified again. With the plain
// scans, the reference a run is held against, it is the straightforward search.
int matchFiles(MergeContext& context, uint32_t newerCount, uint32_t olderCount,
               const LoadedNames* loaded = nullptr);
// The same, with the newer directory's lines read one at a time from newer (at the start of the
// directory's lines part) instead of from the newer line block, and classified with newerHints.
int matchFiles(MergeContext& context, InputFile& newer, uint32_t newerCount, uint32_t olderCount,
               const LoadedNames* loaded, LineHints newerHints);
// The plain search: every older line from the first slot, classified again at every
// comparison. The reference for tests, and what matchFiles falls back to when caching
// the older classifications could change a result (see HACKING.md).
int matchFilesStraightforward(MergeContext& context, uint32_t newerCount, uint32_t olderCount);

}  // namespace korven
