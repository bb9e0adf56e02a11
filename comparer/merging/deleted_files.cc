#include "comparer/merging/deleted_files.h"

#include <optional>
#include <string_view>

#include "comparer/merging/marks.h"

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

// A line whose name loading learnt is classified as it was then: a line of the lines part that
// the read pass found no header, no marker and no directive, outside comment blocks, with the
// classifier as it is now, is a file line when it has a name and Blank when not.
void writeDeletedFiles(MergeContext& context, uint32_t loadedCount, const LoadedNames* loaded) {
  ReadingContext& reading = context.reading;
  bool intoIndex = !reading.options.has(suppressNotFound);
  uint32_t listed = 0;
  bool inComment = false;
  LineBlock& lines = context.olderLines;
  // With the plain scans, the reference, the straightforward count of marks.
  const MarkTable marks{reading.options.SpecialCharacterSet};
  bool reference = reading.classifier.scan.plain();
  // Loading learns a listing's entries, not its names.
  HeaderFormat format = reading.classifier.active;
  if (loaded != nullptr && (loaded->format != format || format == HeaderFormat::Listing)) {
    loaded = nullptr;
  }
  for (uint32_t i = 0; i < loadedCount; ++i) {
    if (lines.isEmpty(i)) continue;
    std::string_view line = lines.text(i);
    std::optional<std::string_view> known;
    if (loaded != nullptr && !inComment) known = loaded->name(i);
    std::string_view name;
    if (known) {
      if (known->empty()) continue;
      name = *known;
    } else {
      LineKind kind = classifyLine(reading.classifier, line, reading.name);
      lines.keepClassified(i, line);
      if (kind == CommentStart || kind == NoCopyCommentStart) inComment = true;
      if (kind == CommentEnd) inComment = false;
      if (kind != FileLine || inComment) continue;
      name = reading.name;
    }
    // A ruler or a marked blank line was never a file, so it cannot be gone.
    // (A listing's names carry no marks: every entry is a file.)
    if (!reading.options.listing &&
        (reference ? namesNoFile(reading.options, name) : marks.namesNoFile(name))) {
      continue;
    }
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
