#include "comparer/merging/merge_pass.h"

namespace korven {

namespace {

void beginDeletedFiles(MergeContext& context, bool intoIndex) {
  static constexpr char kTitle[] = "** Deleted or replaced files from directory ";
  if (intoIndex) {
    context.newIndex.writeLine("#COMMENT NOCOPY");
    context.newIndex.write(kTitle);
    context.newIndex.writeLine(context.currentDirectoryName);
  }
  context.log.write(kTitle);
  context.log.writeLine(context.currentDirectoryName);
}

}  // namespace

void writeDeletedFiles(MergeContext& context, uint16_t loadedCount) {
  ReadingContext& reading = context.reading;
  bool intoIndex = !reading.options.has(suppressNotFound);
  uint32_t listed = 0;
  bool inComment = false;
  for (uint16_t i = 0; i < loadedCount; ++i) {
    LineBlock& lines = context.olderLines;
    if (lines.isEmpty(i)) continue;
    size_t length = lines.lengths[i];
    LineKind kind = classifyLine(reading.classifier, lines.slots[i], length, reading.name);
    lines.lengths[i] = static_cast<uint8_t>(length);
    if (kind == CommentStart || kind == NoCopyCommentStart) inComment = true;
    if (kind == CommentEnd) inComment = false;
    if (kind != FileLine || inComment) continue;
    if (listed == 0) beginDeletedFiles(context, intoIndex);
    if (intoIndex) context.newIndex.writeLine(lines.text(i));
    context.log.writeLine(lines.text(i));
    ++listed;
  }
  if (listed != 0) {
    if (intoIndex) {
      context.newIndex.writeLine("#ENDCOMMENT");
      context.newIndex.endLine();
    }
    context.log.endLine();
  }
  context.counters.deletedFiles += listed;
}

}  // namespace korven
