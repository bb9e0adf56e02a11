#include "comparer/merging/marks.h"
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

void writeDeletedFiles(MergeContext& context, uint32_t loadedCount) {
  ReadingContext& reading = context.reading;
  bool intoIndex = !reading.options.has(suppressNotFound);
  uint32_t listed = 0;
  bool inComment = false;
  LineBlock& lines = context.olderLines;
  for (uint32_t i = 0; i < loadedCount; ++i) {
    if (lines.isEmpty(i)) continue;
    std::string_view line = lines.text(i);
    LineKind kind = classifyLine(reading.classifier, line, reading.name);
    lines.keepEnd(i, line.size());
    if (kind == CommentStart || kind == NoCopyCommentStart) inComment = true;
    if (kind == CommentEnd) inComment = false;
    if (kind != FileLine || inComment) continue;
    // A ruler or a marked blank line was never a file, so it cannot be gone.
    if (namesNoFile(reading.options, reading.name)) continue;
    if (listed == 0) beginDeletedFiles(context, intoIndex);
    if (intoIndex) context.newIndex.writeLine(line);
    context.log.writeLine(line);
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
