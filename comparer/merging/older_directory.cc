#include "comparer/merging/older_directory.h"

namespace korven {

namespace {

// The loading of either kind of index: a listing's lines are learnt as entries, whole, in place
// of names (written twice by the compiler, so that neither pays for the other's test).
template <bool kListing>
uint32_t load(MergeContext& context, InputFile& older, uint32_t lineCount, LoadedNames* names,
              LineHints hints) {
  ReadingContext& reading = context.reading;
  LineBlock& lines = context.olderLines;
  lines.clear();
  if (names != nullptr) {
    names->format = reading.classifier.active;
    names->clear();
    if constexpr (kListing) context.olderEntries.clear();
  }
  [[maybe_unused]] ListingEntry entry;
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
    if constexpr (kListing) {
      // The usual line, neither markup nor marked new, stays as it is: its entry is read from
      // its copy, where the entry's views are to point, if matching asks for it.
      std::string_view line = reading.line;
      if (line[0] != '#' && line[0] != '*' && marksBeforeNewFileMarker(line) == 0) {
        lines.append(line);
        if (names != nullptr) context.olderEntries.addUnread();
        continue;
      }
      LineKind kind = classifyEntryLine(reading.classifier, reading.line, entry);
      if (kind == CommentStart || kind == NoCopyCommentStart) {
        inComment = true;
        continue;
      }
      lines.append(reading.line);
      if (names != nullptr) {
        context.olderEntries.add(
            movedEntry(entry, reading.line.data(), lines.text(lines.size() - 1).data()));
      }
    } else {
      // A line that loses a marker, which makes it shorter, is kept as a text other than the
      // one classified.
      size_t length = reading.line.size();
      HeaderFormat before = reading.classifier.active;
      LineKind kind = reading.classify(hints);
      bool marked = reading.line.size() != length;
      if (kind == CommentStart || kind == NoCopyCommentStart) {
        inComment = true;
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
  }
  return static_cast<uint32_t>(lines.size());
}

}  // namespace

uint32_t loadOlderDirectory(MergeContext& context, InputFile& older, uint32_t lineCount,
                            LoadedNames* names, LineHints hints) {
  if (context.reading.classifier.active == HeaderFormat::Listing) {
    return load<true>(context, older, lineCount, names, hints);
  }
  return load<false>(context, older, lineCount, names, hints);
}

}  // namespace korven
