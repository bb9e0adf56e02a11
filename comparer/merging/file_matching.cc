#include "comparer/merging/file_matching.h"

#include <cstring>
#include <string_view>

namespace korven {

namespace {

constexpr size_t kCarriedMarks = 2;

// A letter in the set is a mark in either case: names arrive in capitals.
bool isMark(const char* set, char c) {
  if (c == '\0') return false;
  for (; *set != '\0'; ++set) {
    if (toUpperAscii(*set) == c) return true;
  }
  return false;
}

size_t countMarks(const char* set, const char* name) {
  size_t count = 0;
  while (isMark(set, name[count])) ++count;
  return count;
}

// The state of one directory's matching.
struct FileMatching {
  MergeContext& context;
  uint16_t olderCount;
  const char* set = context.reading.options.SpecialCharacterSet;
  uint16_t newFilesHere = 0;
  LineBuffer olderLine = {};
  NameBuffer olderName = {};

  char* newerSlot(uint16_t i) { return context.newerLines.slots[i]; }

  // Writes (or, for a no-copy block, drops) the slots after a start line up to and including
  // its end line; the index of the slot after the block.
  uint16_t passCommentBlock(uint16_t i, uint16_t count, bool copy) {
    for (; i < count; ++i) {
      char* slot = newerSlot(i);
      LineKind kind = context.reading.classifier(slot, context.reading.name);
      if (copy) context.newIndex.writeLine(slot);
      if (kind == CommentEnd) return static_cast<uint16_t>(i + 1);
    }
    return count;
  }

  // The first unmatched older slot with the same bare name, or olderCount.
  uint16_t findOlder(const char* bareName, size_t& carried) {
    for (uint16_t j = 0; j < olderCount; ++j) {
      const char* slot = context.olderLines.slots[j];
      if (slot[0] == '\0') continue;
      std::memcpy(olderLine, slot, kLineCapacity);
      olderLine[kLineCapacity - 1] = '\0';
      context.reading.classifier(olderLine, olderName);
      size_t marks = countMarks(set, olderName);
      if (namesEqual(olderName + marks, bareName)) {
        carried = marks < kCarriedMarks ? marks : kCarriedMarks;
        return j;
      }
    }
    return olderCount;
  }

  void reportNewFile(const char* line) {
    OutputFile& log = context.log;
    if (newFilesHere == 0) {
      log.write("** New files in directory ");
      log.writeLine(context.currentDirectoryName);
    }
    log.writeLine(line);
    ++newFilesHere;
    ++context.counters.newFiles;
  }

  // The classified line in the reading context's line buffer, its name in the primary name.
  void matchFileLine() {
    const ComparerOptions& options = context.reading.options;
    const char* line = context.reading.line;
    size_t ownMarks = countMarks(set, context.reading.name);
    size_t carried = 0;
    uint16_t j = findOlder(context.reading.name + ownMarks, carried);
    OutputFile& index = context.newIndex;
    if (j < olderCount) {
      // The older name was last classified into olderName by findOlder.
      index.write(std::string_view(olderName, carried));
      index.write(options.has(allowBothSets) ? line : line + ownMarks);
      context.olderLines.slots[j][0] = '\0';
    } else {
      if (!options.has(suppressNewMarks)) index.write(kNewFileMarker);
      index.write(line);
      reportNewFile(line);
    }
    index.endLine();
  }
};

}  // namespace

bool namesEqual(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    bool dashes = (*a == '-' && *b == '_') || (*a == '_' && *b == '-');
    if (toUpperAscii(*a) != toUpperAscii(*b) && !dashes) return false;
  }
  return *a == '\0' && *b == '\0';
}

int matchFiles(MergeContext& context, uint16_t newerCount, uint16_t olderCount) {
  FileMatching matching{context, olderCount};
  ReadingContext& reading = context.reading;
  OutputFile& index = context.newIndex;
  for (uint16_t i = 0; i < newerCount;) {
    const char* slot = matching.newerSlot(i++);
    if (slot[0] == '\0') {
      index.endLine();
      continue;
    }
    if (isContinuationLine(reading.options, slot)) {
      index.writeLine(slot);
      continue;
    }
    std::memcpy(reading.line, slot, kLineCapacity);
    reading.line[kLineCapacity - 1] = '\0';
    LineKind kind = reading.classify();
    if (kind == CommentStart) {
      index.writeLine(reading.line);
      i = matching.passCommentBlock(i, newerCount, true);
    } else if (kind == NoCopyCommentStart) {
      i = matching.passCommentBlock(i, newerCount, false);
    } else {
      matching.matchFileLine();
    }
  }
  if (matching.newFilesHere != 0) context.log.endLine();
  return 0;
}

}  // namespace korven
