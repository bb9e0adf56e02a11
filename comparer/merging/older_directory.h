// The older directory's lines that file matching looks at.
#pragma once

#include <cstdint>

#include "comparer/merging/merge_context.h"
#include "comparer/reading/input_file.h"

namespace korven {

// What loading learnt of each kept line: its name, as the classifier delivered it, where the
// kept text is the text classified (no "**NEW** " was removed) and that classification left the
// classifier as it was, under format.
struct LoadedNames {
  HeaderFormat format = HeaderFormat::AutoDetect;
  bool known[kMaxDirectoryLines];
  NameBuffer names[kMaxDirectoryLines];
};

// Reads lineCount lines from older's current position and keeps, from slot 0 of olderLines,
// those that can name a file: empty lines, continuation lines and comment blocks are dropped.
// The number of lines kept.
uint16_t loadOlderDirectory(MergeContext& context, InputFile& older, uint16_t lineCount,
                            LoadedNames* names = nullptr);

}  // namespace korven
