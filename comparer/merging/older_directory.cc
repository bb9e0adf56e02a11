#include "comparer/merging/older_directory.h"

#include <cstring>

namespace korven {

uint16_t loadOlderDirectory(MergeContext& context, InputFile& older, uint16_t lineCount,
                            LoadedNames* names) {
  ReadingContext& reading = context.reading;
  if (names != nullptr) names->format = reading.classifier.active;
  if (lineCount > kMaxDirectoryLines) lineCount = kMaxDirectoryLines;
  uint16_t kept = 0;
  bool inComment = false;
  for (uint16_t read = 0; read < lineCount; ++read) {
    // Past the end of the file a line reads as empty.
    if (!reading.readLine(older)) reading.line[0] = '\0';
    if (inComment) {
      inComment = reading.classify() != CommentEnd;
      continue;
    }
    if (reading.lineLength == 0) continue;
    if (isContinuationLine(reading.options, reading.line)) continue;
    // A line that begins with the marker loses it: the kept text is then not the one classified.
    bool marked = equalsIgnoringCase(reading.line, kNewFileMarker, 8);
    HeaderFormat before = reading.classifier.active;
    LineKind kind = reading.classify();
    if (kind == CommentStart || kind == NoCopyCommentStart) {
      inComment = true;
      continue;
    }
    if (names != nullptr) {
      bool known = !marked && before == names->format && reading.classifier.active == before;
      names->known[kept] = known;
      if (known) std::memcpy(names->names[kept], reading.name, kNameCapacity);
    }
    context.olderLines.store(kept++, reading.line, reading.lineLength);
  }
  return kept;
}

}  // namespace korven
