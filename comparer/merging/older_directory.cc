#include "comparer/merging/older_directory.h"

namespace korven {

uint32_t loadOlderDirectory(MergeContext& context, InputFile& older, uint32_t lineCount,
                            LoadedNames* names, LineHints hints) {
  ReadingContext& reading = context.reading;
  LineBlock& lines = context.olderLines;
  lines.clear();
  // A listing's entries are learnt whole, in place of names.
  bool listing = reading.classifier.active == HeaderFormat::Listing;
  if (names != nullptr) {
    names->format = reading.classifier.active;
    names->clear();
    if (listing) context.olderEntries.clear();
  }
  ListingEntry entry;
  bool inComment = false;
  for (uint32_t read = 0; read < lineCount; ++read) {
    // The read pass found this line: an end of the file here means the file changed, and past
    // it a line reads as empty.
    if (!reading.readLine(older)) older.fail(InputFile::kChanged);
    if (inComment) {
      inComment = reading.classify(hints) != CommentEnd;
      continue;
    }
    if (reading.line.empty()) continue;
    if (isContinuationLine(reading.options, reading.line)) continue;
    // A line that begins with the marker loses it: the kept text is then not the one classified.
    bool marked = beginsWithNewFileMarker(reading.line);
    HeaderFormat before = reading.classifier.active;
    LineKind kind = listing ? classifyEntryLine(reading.classifier.listingMarks, reading.line, entry)
                            : reading.classify(hints);
    if (kind == CommentStart || kind == NoCopyCommentStart) {
      inComment = true;
      continue;
    }
    if (listing) {
      lines.append(reading.line);
      if (names != nullptr) {
        context.olderEntries.add(
            movedEntry(entry, reading.line.data(), lines.text(lines.size() - 1).data()));
      }
      continue;
    }
    if (names != nullptr) {
      bool known = !marked && before == names->format && reading.classifier.active == before;
      if (known) {
        names->add(reading.name);
      } else {
        names->addUnknown();
      }
    }
    lines.append(reading.line);
  }
  return static_cast<uint32_t>(lines.size());
}

}  // namespace korven
