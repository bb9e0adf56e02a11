#include "comparer/merging/file_matching.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "comparer/merging/changed_entries.h"
#include "comparer/merging/marks.h"
#include "comparer/merging/name_key.h"
#include "comparer/merging/older_names.h"

namespace korven {

namespace {

// The newer directory's lines, from the newer index. The read pass found these lines: an end of
// the file among them means the file changed, and past it a line reads as empty.
struct FileLines {
  InputFile& input;

  std::string_view next() {
    std::string_view line;
    if (!input.readLine(line)) input.fail(InputFile::kChanged);
    return line;
  }
};

// The state of one directory's matching. With older names (the cached search) or without (the
// straightforward one); everything else is the same code. A listing's (kListing) entries are
// matched by their whole names through context.olderEntries.
template <bool kListing = false>
struct FileMatching {
  MergeContext& context;
  FileLines& newer;
  uint32_t olderCount;
  OlderNames* olderNames = nullptr;
  LineHints newerHints = {};
  const char* set = context.reading.options.SpecialCharacterSet;
  MarkTable marks{set};
  uint32_t newFilesHere = 0;
  Name olderName = {};
  HeaderFormat cachedFormat = context.reading.classifier.active;  // of olderNames
  ListingEntry newerEntry = {};                                   // of a listing's newer line
  // A listing's older slot after the last one matched; only where the plain scans, the
  // reference, are not in use.
  uint32_t guess = 0;
  bool guessing = kListing && !context.reading.classifier.scan.plain();

  // Auto-detection installed a format: the older names are those of that format from now on.
  void followFormat() {
    HeaderFormat active = context.reading.classifier.active;
    if (olderNames == nullptr || active == cachedFormat) return;
    olderNames->build(context.reading.classifier, context.olderLines, olderCount, marks, nullptr);
    cachedFormat = active;
  }

  // The straightforward search, looking for bareName, has come to the older slot whose
  // classification installs a format: that classification names it, and the search goes on
  // after it under the new format.
  uint32_t meetSwitchingSlot(int32_t at, std::string_view bareName, std::string_view& carried) {
    auto slot = static_cast<uint32_t>(at);
    context.reading.classifier(context.olderLines.text(slot), olderName);
    std::string_view name = olderName;
    size_t count = marks.count(name);
    bool matched = namesEqual(name.substr(count), bareName);
    if (matched) {
      carried = name.substr(0, count < kCarriedMarks ? count : kCarriedMarks);
      context.olderLines.empty(slot);
    }
    followFormat();
    if (matched) return slot;
    int32_t j = olderNames->takeAfter(bareName, at);
    if (j == OlderNames::kNone) return olderCount;
    carried = olderNames->carriedMarks(j);
    return static_cast<uint32_t>(j);
  }

  // Writes (or, for a no-copy block, drops) the slots after a start line up to and including
  // its end line; the index of the slot after the block.
  uint32_t passCommentBlock(uint32_t i, uint32_t count, bool copy) {
    for (; i < count; ++i) {
      std::string_view line = newer.next();
      LineKind kind =
          classifyLine(context.reading.classifier, line, context.reading.name, newerHints);
      followFormat();
      if (copy) context.newIndex.writeLine(line);
      if (kind == CommentEnd) return i + 1;
    }
    return count;
  }

  // The first unmatched older slot with the same bare name, or olderCount; its carried marks.
  uint32_t findOlder(std::string_view bareName, std::string_view& carried) {
    if (olderNames != nullptr) {
      // The straightforward search comes to the switching slot unless it matches before it.
      int32_t at = olderNames->switching();
      if (at != OlderNames::kNone) {
        int32_t first = olderNames->peek(bareName);
        if (first == OlderNames::kNone || first > at) {
          return meetSwitchingSlot(at, bareName, carried);
        }
      }
      int32_t j = olderNames->take(bareName);
      if (j == OlderNames::kNone) return olderCount;
      carried = olderNames->carriedMarks(j);
      return static_cast<uint32_t>(j);
    }
    for (uint32_t j = 0; j < olderCount; ++j) {
      if (context.olderLines.isEmpty(j)) continue;
      context.reading.classifier(context.olderLines.text(j), olderName);
      std::string_view name = olderName;
      size_t marks = countMarks(set, name);
      if (namesEqual(name.substr(marks), bareName)) {
        carried = name.substr(0, marks < kCarriedMarks ? marks : kCarriedMarks);
        return j;
      }
    }
    return olderCount;
  }

  void reportNewFile(std::string_view line) {
    OutputFile& log = context.log;
    if (newFilesHere == 0) {
      log.write("** New files in directory ");
      log.writeLine(context.currentDirectoryName);
    }
    log.writeLine(line);
    ++newFilesHere;
    ++context.counters.newFiles;
  }

  // The classified line is the reading context's line, its name the primary name.
  void matchFileLine() {
    const ComparerOptions& options = context.reading.options;
    std::string_view line = context.reading.text();
    OutputFile& index = context.newIndex;
    std::string_view name = context.reading.name;
    size_t ownMarks = marks.count(name);
    std::string_view bareName = name.substr(ownMarks);
    // A ruler of marks or a line of blanks names no file: it stays as it is.
    if (bareName.empty()) {
      index.writeLine(line);
      return;
    }
    std::string_view carried;
    uint32_t j = findOlder(bareName, carried);
    if (j < olderCount) {
      if (!carried.empty()) index.write(carried);
      index.write(options.has(allowBothSets) ? line : line.substr(std::min(ownMarks, line.size())));
      context.olderLines.empty(j);
    } else {
      if (!options.has(suppressNewMarks)) index.write(kNewFileMarker);
      index.write(line);
      reportNewFile(line);
    }
    index.endLine();
  }

  // A listing's line that is no comment directive: a FileLine is an entry (newerEntry), any
  // other line names no file and stays as it is.
  void matchListingLine(LineKind kind) {
    const ComparerOptions& options = context.reading.options;
    std::string_view line = context.reading.text();
    OutputFile& index = context.newIndex;
    if (kind != FileLine) {
      index.writeLine(line);
      return;
    }
    int32_t j = context.olderEntries.take(newerEntry.name);
    if (j == OlderEntries::kNone) {
      if (!options.has(suppressNewMarks)) index.write(kNewFileMarker);
      index.writeLine(line);
      reportNewFile(line);
      return;
    }
    auto marksAt = static_cast<size_t>(newerEntry.marks.data() - line.data());
    writeMatch(line, marksAt, newerEntry.marks.size(), static_cast<uint32_t>(j),
               isChangedEntry(context.olderEntries.entry(j), newerEntry));
  }

  // The newer entry's line, whose own marks are the ownMarks characters at marksAt, matched with
  // older slot j. The older entry's first two marks stand where the newer entry's own stood;
  // with option B those follow them.
  void writeMatch(std::string_view line, size_t marksAt, size_t ownMarks, uint32_t j,
                  bool changed) {
    const ComparerOptions& options = context.reading.options;
    OutputFile& index = context.newIndex;
    const ListingEntry& older = context.olderEntries.entry(static_cast<int32_t>(j));
    std::string_view before = line.substr(0, marksAt);
    std::string_view carried = older.marks.substr(0, std::min(older.marks.size(), kCarriedMarks));
    std::string_view rest = line.substr(options.has(allowBothSets) ? marksAt : marksAt + ownMarks);
    if (changed && !options.has(suppressNewMarks)) index.write(kNewFileMarker);
    // Most entries have text neither before their marks nor marks to carry.
    if (!before.empty()) index.write(before);
    if (!carried.empty()) index.write(carried);
    index.writeLine(rest);
    context.olderLines.empty(j);
    if (changed) context.changedEntries.add(before, carried, rest);
    guess = j + 1;
  }

  // Most newer entries of a listing are the older entries in their order, as they stand or
  // without the older one's marks: such a line, the text of the older slot after the last one
  // matched, is that entry, the same but for its marks, and so unchanged; when that slot is also
  // the first unmatched one of its name, it is the slot the name would find. Then the line is
  // neither read nor its name looked up. (A line that may be markup, or holds marks before a
  // marker, is left to the classifier.)
  bool matchAsGuessed(std::string_view line) {
    OlderEntries& entries = context.olderEntries;
    LineBlock& lines = context.olderLines;
    if (line[0] == '#' || line[0] == '*' || marksBeforeNewFileMarker(line) != 0) return false;
    if (matchAsTheNextLine(line)) return true;
    // A line that names no file is never matched: the guess passes over it.
    while (guess < olderCount && entries.entry(static_cast<int32_t>(guess)).name.empty()) ++guess;
    if (guess >= olderCount || lines.isEmpty(guess)) return false;
    std::string_view older = lines.text(guess);
    const ListingEntry& entry = entries.entry(static_cast<int32_t>(guess));
    if (entry.type == 0) return false;  // no entry
    auto marksAt = static_cast<size_t>(entry.marks.data() - older.data());
    size_t marks = entry.marks.size();
    size_t ownMarks = marks;
    if (line != older) {
      if (marks == 0 || line.size() + marks != older.size() ||
          line.substr(0, marksAt) != older.substr(0, marksAt) ||
          line.substr(marksAt) != older.substr(marksAt + marks)) {
        return false;
      }
      ownMarks = 0;
    }
    if (!entries.takeIfFirst(guess)) return false;
    context.reading.line = line;
    writeMatch(line, marksAt, ownMarks, guess, false);
    return true;
  }

  // For a line that is no markup and holds no marks before a marker, the commonest line of all:
  // the very text of the older slot after the last one matched, with no marks to carry: whether or
  // not it is an entry, it stays as it stands. An entry is then that slot's (the first unmatched of
  // its name when all before it are taken), and a line that is no entry is written as it is and
  // leaves the slots that are entries as they were. Neither line is read.
  bool matchAsTheNextLine(std::string_view line) {
    LineBlock& lines = context.olderLines;
    if (guess >= olderCount || lines.isEmpty(guess) || line != lines.text(guess) ||
        mayHaveMarks(line) || !context.olderEntries.takeIfNext(guess)) {
      return false;
    }
    context.reading.line = line;
    context.newIndex.writeLine(line);
    lines.empty(guess);
    ++guess;
    return true;
  }

  // The log's list of the directory's changed entries, after its new files.
  void reportChangedEntries() {
    const std::vector<std::string_view>& lines = context.changedEntries.lines();
    if (lines.empty()) return;
    OutputFile& log = context.log;
    log.write("** Changed files in directory ");
    log.writeLine(context.currentDirectoryName);
    for (std::string_view line : lines) log.writeLine(line);
    log.endLine();
    context.counters.changedFiles += static_cast<uint32_t>(lines.size());
    context.changedEntries.clear();
  }

  LineKind classifyNewer() {
    ReadingContext& reading = context.reading;
    if constexpr (kListing) {
      return classifyEntryLine(reading.classifier, reading.line, newerEntry);
    }
    return reading.classify(newerHints);
  }

  int run(uint32_t newerCount) {
    ReadingContext& reading = context.reading;
    OutputFile& index = context.newIndex;
    for (uint32_t i = 0; i < newerCount; ++i) {
      std::string_view text = newer.next();
      if (text.empty()) {
        index.endLine();
        continue;
      }
      if (isContinuationLine(reading.options, text)) {
        index.writeLine(text);
        continue;
      }
      if constexpr (kListing) {
        if (guessing && matchAsGuessed(text)) continue;
      }
      reading.line = text;
      LineKind kind = classifyNewer();
      followFormat();
      if (kind == CommentStart) {
        index.writeLine(reading.text());
        i = passCommentBlock(i + 1, newerCount, true) - 1;
      } else if (kind == NoCopyCommentStart) {
        i = passCommentBlock(i + 1, newerCount, false) - 1;
      } else if constexpr (kListing) {
        matchListingLine(kind);
      } else {
        matchFileLine();
      }
    }
    if (newFilesHere != 0) context.log.endLine();
    if constexpr (kListing) reportChangedEntries();
    return 0;
  }
};

}  // namespace

// The table gives the bytes of the straightforward search: see "Proofs the code relies on" in
// HACKING.md.
int matchFiles(MergeContext& context, InputFile& newerIndex, uint32_t newerCount,
               uint32_t olderCount, const LoadedNames* loaded, LineHints newerHints) {
  FileLines newer{newerIndex};
  // A listing's whole names never switch the format: one table serves every run.
  LineClassifier& classifier = context.reading.classifier;
  if (classifier.active == HeaderFormat::Listing) {
    bool entriesLoaded = loaded != nullptr && loaded->format == HeaderFormat::Listing;
    context.olderEntries.prepare(context.olderLines, olderCount, classifier.listingMarks,
                                 entriesLoaded);
    context.changedEntries.clear();
    FileMatching<true> matching{context, newer, olderCount};
    return matching.run(newerCount);
  }
  // With the plain scans, the reference a run is held against, the straightforward search.
  if (context.reading.classifier.scan.plain()) {
    FileMatching<> matching{context, newer, olderCount};
    return matching.run(newerCount);
  }
  OlderNames& olderNames = context.olderNames;
  FileMatching<> matching{context, newer, olderCount, &olderNames, newerHints};
  olderNames.build(context.reading.classifier, context.olderLines, olderCount, matching.marks,
                   loaded);
  return matching.run(newerCount);
}

}  // namespace korven
