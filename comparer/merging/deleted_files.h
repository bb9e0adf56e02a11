// The older lines of a matched directory that no newer line took: deleted or replaced files.
#pragma once

#include <cstdint>

#include "comparer/merging/merge_context.h"

namespace korven {

// The older lines that matching left, as deleted or replaced files. With the names that loading
// learnt for them, those lines are not classified again.
void writeDeletedFiles(MergeContext& context, uint32_t loadedCount,
                       const LoadedNames* loaded = nullptr);

}  // namespace korven
