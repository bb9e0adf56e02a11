// What the comparison and the merge pass share: both tables, both line blocks, the two outputs
// and the counters that the closing report shows.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comparer/files/output_file.h"
#include "comparer/reading/directory_table.h"
#include "comparer/reading/reading_context.h"

namespace korven {

struct MergeCounters {
  uint32_t newDirectories = 0;
  uint32_t deletedDirectories = 0;
  uint32_t newFiles = 0;
  uint32_t deletedFiles = 0;
};

// What loading learnt of each kept line: its name, as the classifier delivered it, where the
// kept text is the text classified (no "**NEW** " was removed) and that classification left the
// classifier as it was, under format. The names lie one after the other, each after a byte that
// holds its length; the storage grows with the largest directory and is reused.
struct LoadedNames {
  static constexpr uint32_t kUnknown = UINT32_MAX;

  HeaderFormat format = HeaderFormat::AutoDetect;
  std::vector<uint32_t> start;  // per kept line: where its name's length lies in text, or kUnknown
  std::string text;             // its first `used` bytes hold the names
  size_t used = 0;

  void clear() {
    start.clear();
    used = 0;
  }
  // The name's whole buffer is copied, a copy of a fixed size; only its length counts.
  void add(const Name& name) {
    if (text.size() - used < 1 + sizeof name.text) grow();
    start.push_back(static_cast<uint32_t>(used));
    char* at = text.data() + used;
    at[0] = static_cast<char>(name.length);
    std::memcpy(at + 1, name.text, sizeof name.text);
    used += 1 + name.length;
  }
  void addUnknown() { start.push_back(kUnknown); }
  // Out of line: it runs only while the storage grows to the largest directory.
  __attribute__((noinline)) void grow() { text.resize(2 * text.size() + 1 + kNameCapacity); }
  std::optional<std::string_view> name(size_t line) const {
    if (start[line] == kUnknown) return std::nullopt;
    const char* at = text.data() + start[line];
    return std::string_view(at + 1, static_cast<unsigned char>(*at));
  }
};

struct MergeContext {
  ReadingContext& reading;
  OutputFile& newIndex;
  OutputFile& log;
  MergeCounters& counters;
  DirectoryTable& olderTable;
  DirectoryTable& newerTable;
  LineBlock& olderLines;
  LineBlock& newerLines;  // for matching from a block (tests); the merge pass reads the file
  Name currentDirectoryName = {};
  LoadedNames loadedNames = {};
  // Only tests set it: every directory through the plain search, to compare whole runs.
  bool straightforwardMatching = false;
  // The newer lines being matched hold no keyword of the format where plain (see DirectoryFlag).
  bool newerLinesHoldNoKeyword = false;
};

// A line that continues the description above it; with no continuation character, none does.
inline bool isContinuationLine(const ComparerOptions& options, std::string_view line) {
  return options.ContinuationCharacter != 0 && !line.empty() &&
         static_cast<unsigned char>(line[0]) == options.ContinuationCharacter;
}

}  // namespace korven
