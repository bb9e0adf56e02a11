// The older directory's lines that file matching looks at.
#pragma once

#include <cstdint>

#include "comparer/files/input_file.h"
#include "comparer/merging/merge_context.h"

namespace korven {

// Reads lineCount lines from older's current position and keeps, from slot 0 of olderLines,
// those that can name a file: empty lines, continuation lines and comment blocks are dropped.
// The number of lines kept. The lines are classified with hints.
uint32_t loadOlderDirectory(MergeContext& context, InputFile& older, uint32_t lineCount,
                            LoadedNames* names = nullptr, LineHints hints = {});

}  // namespace korven
