#include "comparer/merging/merge_pass.h"

#include <cstdint>
#include <string_view>

#include "comparer/files/wide_scan.h"
#include "comparer/merging/deleted_files.h"
#include "comparer/merging/file_matching.h"
#include "comparer/merging/older_directory.h"
#include "comparer/reading/prologue.h"

namespace korven {

namespace {

// The header line and its option S lines, as they stand, then the rest up to the next header.
// A listing's "." without a header has no header block.
void copyNewDirectory(ReadingContext& reading, InputFile& newer, OutputFile& output,
                      const DirectoryRecord& record) {
  int headerLines = record.flags & noHeaderLine ? 0 : 1 + reading.options.headerSkipLines;
  for (int i = 0; i < headerLines; ++i) {
    if (!reading.readLine(newer)) return;
    output.writeLine(reading.text());
  }
  copyToNextHeader(reading, newer, &output);
}

void writeNewDirectory(MergeContext& context, InputFile& newer, const DirectoryRecord& record) {
  if (!context.reading.options.has(suppressNewMarks)) {
    context.newIndex.writeLine(kNewDirectoryMarker);
  }
  copyNewDirectory(context.reading, newer, context.newIndex, record);
  newer.clearState();
  newer.seek(record.headerPosition);
  context.log.writeLine(kNewDirectoryMarker);
  copyNewDirectory(context.reading, newer, context.log, record);
  ++context.counters.newDirectories;
}

void writeMatchedDirectory(MergeContext& context, InputFile& older, InputFile& newer,
                           const DirectoryRecord& record) {
  copyHeaderBlock(context.newIndex, newer, record.headerLength);
  const DirectoryRecord& counterpart = context.olderTable.records[record.matchIndex];
  older.clearState();
  older.seek(counterpart.headerPosition + static_cast<int64_t>(counterpart.headerLength));
  // Where the read pass found no plain line with a keyword of the format, the plain lines are
  // named by their first tokens, without a look for one. (A format being detected still counts
  // as keywords whatever any format could take for one, so the flags hold under the format that
  // it finds.)
  HeaderFormat format = context.reading.classifier.active;
  bool fixed = format == HeaderFormat::DirectoryKeyword || format == HeaderFormat::AreaKeyword ||
               format == HeaderFormat::ColonForm || format == HeaderFormat::UserPattern;
  LineHints olderHints{.plainLinesHoldNoKeyword =
                           fixed && (counterpart.flags & noKeywordLines) != 0};
  LineHints newerHints{.plainLinesHoldNoKeyword = fixed && (record.flags & noKeywordLines) != 0};
  LoadedNames& loadedNames = context.loadedNames;
  uint32_t loadedCount =
      loadOlderDirectory(context, older, counterpart.lineCount, &loadedNames, olderHints);
  // The newer lines are read as they are matched, from where the header block ended.
  matchFiles(context, newer, record.lineCount, loadedCount, &loadedNames, newerHints);
  // With the plain scans, the reference, every line is classified again.
  bool reference = context.reading.classifier.scan.plain();
  writeDeletedFiles(context, loadedCount, reference ? nullptr : &loadedNames);
}

}  // namespace

int mergeIndexes(MergeContext& context, InputFile& older, InputFile& newer) {
  Screen& console = context.reading.screen;
  int keptColumn = console.column();
  context.counters.newDirectories = 0;
  const DirectoryTable& table = context.newerTable;
  NameReader names(table.names);
  for (uint32_t i = 0; i < table.count; ++i) {
    const DirectoryRecord& record = table.records[i];
    context.currentDirectoryName = names(i);
    console.showProgress(keptColumn, context.currentDirectoryName);
    // An earlier directory may have been copied up to the end of the file.
    newer.clearState();
    newer.seek(record.headerPosition);
    if (record.flags & notFound) {
      writeNewDirectory(context, newer, record);
    } else {
      writeMatchedDirectory(context, older, newer, record);
    }
  }
  context.currentDirectoryName = {};  // it was the reader's
  console.moveToColumn(keptColumn);
  console.clearToEndOfRow();
  return 0;
}

// Positions are line starts, so a block ends at a line end or at the end of the input; only
// there does an open line get the line end the file did not have.
// The bytes are taken as the buffer holds them, and written in runs between carriage returns
// and line feeds.
void copyHeaderBlock(OutputFile& output, InputFile& input, uint64_t length) {
  bool lineOpen = false;
  for (uint64_t remaining = length; remaining > 0;) {
    std::string_view bytes = input.peekBytes(remaining < SIZE_MAX ? remaining : SIZE_MAX);
    if (bytes.empty()) break;
    input.skip(bytes.size());
    remaining -= bytes.size();
    const char* at = bytes.data();
    const char* end = at + bytes.size();
    while (at < end) {
      const char* stop = findEitherByte(at, end, '\r', '\n');
      if (stop != at) {
        output.write(std::string_view(at, static_cast<size_t>(stop - at)));
        lineOpen = true;
      }
      if (stop == end) break;
      if (*stop == '\n') {
        output.endLine();
        lineOpen = false;
      }
      at = stop + 1;
    }
  }
  if (lineOpen && input.peekByte() < 0) output.endLine();
}

}  // namespace korven
