// One matched directory's lines: new files marked, the user's marks carried over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "comparer/files/input_file.h"
#include "comparer/merging/merge_context.h"

namespace korven {

// The newer directory's lines are read one at a time from newer (at the start of the directory's
// lines part) and classified with newerHints. Classifies each older line once and finds matches
// through the context's table of bare names (OlderNames); with the names that loadOlderDirectory
// learnt for these older lines, those are not classified again. With the plain scans, the
// reference a run is held against, it takes the straightforward search instead: every older line
// from the first slot, classified again at every comparison. Both write the same bytes (see
// HACKING.md).
int matchFiles(MergeContext& context, InputFile& newer, uint32_t newerCount, uint32_t olderCount,
               const LoadedNames* loaded, LineHints newerHints);

}  // namespace korven
