#include "comparer/merging/older_directory.h"

#include <cstring>

namespace korven {

uint16_t loadOlderDirectory(MergeContext& context, InputFile& older, uint16_t lineCount) {
  ReadingContext& reading = context.reading;
  if (lineCount > kMaxDirectoryLines) lineCount = kMaxDirectoryLines;
  uint16_t kept = 0;
  bool inComment = false;
  for (uint16_t read = 0; read < lineCount; ++read) {
    // Past the end of the file a line reads as empty.
    if (!older.readLine(reading.line, kLineCapacity)) reading.line[0] = '\0';
    if (inComment) {
      inComment = reading.classify() != CommentEnd;
      continue;
    }
    if (reading.line[0] == '\0') continue;
    if (isContinuationLine(reading.options, reading.line)) continue;
    LineKind kind = reading.classify();
    if (kind == CommentStart || kind == NoCopyCommentStart) {
      inComment = true;
      continue;
    }
    std::memcpy(context.olderLines.slots[kept++], reading.line, kLineCapacity);
  }
  return kept;
}

}  // namespace korven
