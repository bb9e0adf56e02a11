// What the comparison and the merge pass share: both tables, both line blocks, the two outputs
// and the counters that the closing report shows.
#pragma once

#include <cstdint>

#include "comparer/reading/directory_table.h"
#include "comparer/reading/output_file.h"
#include "comparer/reading/reading_context.h"

namespace korven {

struct MergeCounters {
  uint32_t newDirectories = 0;
  uint32_t deletedDirectories = 0;
  uint32_t newFiles = 0;
  uint32_t deletedFiles = 0;
};

struct MergeContext {
  ReadingContext& reading;
  OutputFile& newIndex;
  OutputFile& log;
  MergeCounters& counters;
  DirectoryTable& olderTable;
  DirectoryTable& newerTable;
  LineBlock& olderLines;
  LineBlock& newerLines;
  NameBuffer currentDirectoryName = {};
  // Only tests set it: every directory through the plain search, to compare whole runs.
  bool straightforwardMatching = false;
};

// A line that continues the description above it; with no continuation character, none does.
inline bool isContinuationLine(const ComparerOptions& options, const char* line) {
  return options.ContinuationCharacter != 0 &&
         static_cast<unsigned char>(line[0]) == options.ContinuationCharacter;
}

}  // namespace korven
