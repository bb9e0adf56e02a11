#include "comparer/merging/directory_comparison.h"

namespace korven {

bool directoryNamesEqual(const char* a, const char* b) {
  for (size_t i = 0; i < kMaxNameLength; ++i) {
    if (toUpperAscii(a[i]) != toUpperAscii(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

uint16_t compareDirectoryLists(DirectoryTable& table, const DirectoryTable& other) {
  uint16_t unmatched = 0;
  for (uint16_t i = 0; i < table.count; ++i) {
    DirectoryRecord& record = table.records[i];
    record.flags = static_cast<uint16_t>(record.flags & ~notFound);
    uint16_t j = 0;
    while (j < other.count && !directoryNamesEqual(record.name, other.records[j].name)) ++j;
    if (j < other.count) {
      record.matchIndex = j;
    } else {
      record.flags |= notFound;
      ++unmatched;
    }
  }
  return unmatched;
}

void writeDeletedDirectories(MergeContext& context) {
  bool intoIndex = !context.reading.options.has(suppressNotFound);
  OutputFile& index = context.newIndex;
  OutputFile& log = context.log;
  uint32_t& deleted = context.counters.deletedDirectories;
  deleted = 0;
  const DirectoryTable& older = context.olderTable;
  for (uint16_t i = 0; i < older.count; ++i) {
    const DirectoryRecord& record = older.records[i];
    if ((record.flags & notFound) == 0) continue;
    if (deleted == 0) {
      if (intoIndex) {
        index.writeLine("#COMMENT NOCOPY");
        index.writeLine("** Deleted directories:");
      }
      log.writeLine("** Deleted directories:");
    }
    if (intoIndex) {
      index.write("  ");
      index.writeLine(record.name);
    }
    log.write("  ");
    log.writeLine(record.name);
    ++deleted;
  }
  if (deleted == 0) return;
  if (intoIndex) {
    index.writeLine("#ENDCOMMENT");
    index.endLine();
  }
  log.endLine();
}

}  // namespace korven
