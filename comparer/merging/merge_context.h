// What the comparison and the merge pass share: both tables, the older line block, the two outputs
// and the counters that the closing report shows.
#pragma once

#include <cstdint>
#include <string_view>

#include "comparer/files/output_file.h"
#include "comparer/merging/changed_entries.h"
#include "comparer/merging/older_entries.h"
#include "comparer/merging/older_names.h"
#include "comparer/reading/directory_table.h"
#include "comparer/reading/reading_context.h"

namespace korven {

struct MergeCounters {
  uint32_t newDirectories = 0;
  uint32_t deletedDirectories = 0;
  uint32_t newFiles = 0;
  uint32_t deletedFiles = 0;
  uint32_t changedFiles = 0;  // of listings
};

struct MergeContext {
  ReadingContext& reading;
  OutputFile& newIndex;
  OutputFile& log;
  MergeCounters& counters;
  DirectoryTable& olderTable;
  DirectoryTable& newerTable;
  LineBlock& olderLines;
  // Of the matched directory being written: its record's name, a view into newerTable's names,
  // valid until readDirectoryTable fills that table again.
  std::string_view currentDirectoryName = {};
  LoadedNames loadedNames = {};
  OlderNames olderNames = {};          // the matcher's table, kept from directory to directory
  OlderEntries olderEntries = {};      // for a listing, in place of olderNames
  ChangedEntries changedEntries = {};  // of a listing's directory, for the log
};

// A line that continues the description above it; with no continuation character, none does.
inline bool isContinuationLine(const ComparerOptions& options, std::string_view line) {
  return options.ContinuationCharacter != 0 && !line.empty() &&
         static_cast<unsigned char>(line[0]) == options.ContinuationCharacter;
}

}  // namespace korven
