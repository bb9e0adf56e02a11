#include "comparer/merging/file_matching.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comparer/files/wide_scan.h"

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

size_t countMarks(const char* set, std::string_view name) {
  size_t count = 0;
  while (count < name.size() && isMark(set, name[count])) ++count;
  return count;
}

// The marks of a set, looked up by byte: what countMarks counts, without a pass over the set for
// every character.
struct MarkTable {
  bool isMark[256] = {};

  explicit MarkTable(const char* set) {
    for (; *set != '\0'; ++set) isMark[static_cast<unsigned char>(toUpperAscii(*set))] = true;
  }
  size_t count(std::string_view name) const {
    size_t count = 0;
    while (count < name.size() && isMark[static_cast<unsigned char>(name[count])]) ++count;
    return count;
  }
};

// nameKey. Inline, as the older names fold a key for every line.
inline size_t foldNameKey(std::string_view name, char* key) {
  size_t length = name.size() < kMaxNameLength ? name.size() : kMaxNameLength;
  foldKey(name.data(), length, key);
  return length;
}

// The older lines of one directory, each classified once: its carried marks and its bare name
// folded, chained by bare name in slot order. Matching takes the first unmatched line of a
// chain, which is the first unmatched slot with an equal bare name: the straightforward search.
// Its tables grow with the largest directory and are reused.
class OlderNames {
 public:
  static constexpr int32_t kNone = -1;

  // Classifies every non-empty slot under the active format. A line that names no file is left
  // out: no newer line looks for it. So is a line whose classification would install a format
  // (auto-detection still active): the classifier is left as it was, and the first such slot is
  // switching().
  void build(MergeContext& context, uint32_t olderCount, const LoadedNames* loaded) {
    switching_ = kNone;
    if (slots_.size() < olderCount) slots_.resize(olderCount);
    bucketMask_ = 15;
    while (bucketMask_ + 1 < 2 * static_cast<size_t>(olderCount)) bucketMask_ = bucketMask_ * 2 + 1;
    if (buckets_.size() <= bucketMask_) buckets_.resize(bucketMask_ + 1);
    std::fill(buckets_.begin(), buckets_.begin() + static_cast<std::ptrdiff_t>(bucketMask_ + 1),
              Bucket{kNone, kNone, kNone});
    keysUsed_ = 0;
    LineClassifier& classifier = context.reading.classifier;
    MarkTable marks(context.reading.options.SpecialCharacterSet);
    HeaderFormat format = classifier.active;
    if (loaded != nullptr && loaded->format != format) loaded = nullptr;
    Name classified;
    for (uint32_t j = 0; j < olderCount; ++j) {
      if (context.olderLines.isEmpty(j)) continue;
      std::optional<std::string_view> known;
      if (loaded != nullptr) known = loaded->name(j);
      std::string_view name;
      if (known) {
        name = *known;
      } else {
        classifier(context.olderLines.text(j), classified);
        if (classifier.active != format) {
          classifier.active = format;
          if (switching_ == kNone) switching_ = static_cast<int32_t>(j);
          continue;
        }
        name = classified;
      }
      Slot& slot = slots_[j];
      size_t markCount = marks.count(name);
      slot.carried = static_cast<uint8_t>(markCount < kCarriedMarks ? markCount : kCarriedMarks);
      std::memcpy(slot.marks, name.data(), slot.carried);
      char key[kNameKeyCapacity];
      slot.length = static_cast<uint8_t>(fold(name.substr(markCount), key, slot.hash));
      if (slot.length == 0) continue;
      slot.key = static_cast<uint32_t>(keysUsed_);
      keysUsed_ += storeKey(key, slot.length);
      slot.next = kNone;
      Bucket& bucket = findBucket(key, slot.length, slot.hash);
      if (bucket.first == kNone) {
        bucket.first = bucket.head = bucket.tail = static_cast<int32_t>(j);
      } else {
        slots_[static_cast<size_t>(bucket.tail)].next = static_cast<int32_t>(j);
        bucket.tail = static_cast<int32_t>(j);
      }
    }
  }

  // The first slot whose classification would install a format, or kNone.
  int32_t switching() const { return switching_; }

  // The first unmatched slot whose bare name equals bareName, left in place; or kNone.
  int32_t peek(std::string_view bareName) {
    char key[kNameKeyCapacity];
    uint32_t hash;
    size_t length = fold(bareName, key, hash);
    return findBucket(key, length, hash).head;
  }

  // The first unmatched slot after slot after whose bare name equals bareName, now taken; or
  // kNone. The unmatched slots before it stay for later lines.
  int32_t takeAfter(std::string_view bareName, int32_t after) {
    char key[kNameKeyCapacity];
    uint32_t hash;
    size_t length = fold(bareName, key, hash);
    Bucket& bucket = findBucket(key, length, hash);
    int32_t previous = kNone;
    for (int32_t j = bucket.head; j != kNone; previous = j, j = next(j)) {
      if (j <= after) continue;
      (previous == kNone ? bucket.head : slots_[static_cast<size_t>(previous)].next) = next(j);
      return j;
    }
    return kNone;
  }

  // The first unmatched slot whose bare name equals bareName, now taken; or kNone.
  int32_t take(std::string_view bareName) {
    char key[kNameKeyCapacity];
    uint32_t hash;
    size_t length = fold(bareName, key, hash);
    Bucket& bucket = findBucket(key, length, hash);
    int32_t j = bucket.head;
    if (j != kNone) bucket.head = slots_[static_cast<size_t>(j)].next;
    return j;
  }

  int32_t next(int32_t j) const { return slots_[static_cast<size_t>(j)].next; }

  std::string_view carriedMarks(int32_t j) const {
    const Slot& slot = slots_[static_cast<size_t>(j)];
    return {slot.marks, slot.carried};
  }

 private:
  struct Slot {
    uint32_t hash;
    int32_t next;  // the next slot of the same bare name
    uint32_t key;  // where the folded bare name begins in keys_
    uint8_t length;
    uint8_t carried;
    char marks[kCarriedMarks];
  };
  // first: the slot whose key the bucket holds; head: its chain's first unmatched slot.
  // A free bucket has all three kNone.
  struct Bucket {
    int32_t first;
    int32_t head;
    int32_t tail;
  };

  // key has room for kNameKeyCapacity bytes.
  static size_t fold(std::string_view name, char* key, uint32_t& hash) {
    size_t length = foldNameKey(name, key);
    uint64_t h = length;
    for (size_t at = 0; at < length; at += 8) {
      uint64_t word;
      std::memcpy(&word, key + at, sizeof word);
      h = (h ^ word) * 0x9e3779b97f4a7c15u;
      h ^= h >> 29;
    }
    hash = static_cast<uint32_t>(h ^ (h >> 32));
    return length;
  }

  // Stores key (with the NULs nameKey put after it) at keysUsed_; the bytes it takes.
  size_t storeKey(const char* key, size_t length) {
    if (keys_.size() - keysUsed_ < kNameKeyCapacity) growKeys();
    char* to = keys_.data() + keysUsed_;
    size_t at = 0;
    for (; at < length; at += 8) std::memcpy(to + at, key + at, 8);
    return at;
  }

  __attribute__((noinline)) void growKeys() { keys_.resize(2 * keys_.size() + kNameKeyCapacity); }

  // Keys of the same length, both followed by NULs up to a multiple of eight.
  static bool sameKey(const char* stored, const char* key, size_t length) {
    for (size_t at = 0; at < length; at += 8) {
      uint64_t a, b;
      std::memcpy(&a, stored + at, 8);
      std::memcpy(&b, key + at, 8);
      if (a != b) return false;
    }
    return true;
  }

  // The bucket of key, or the free bucket where it would go; the table is over half free.
  Bucket& findBucket(const char* key, size_t length, uint32_t hash) {
    for (size_t at = hash & bucketMask_;; at = (at + 1) & bucketMask_) {
      Bucket& bucket = buckets_[at];
      if (bucket.first == kNone) return bucket;
      const Slot& slot = slots_[static_cast<size_t>(bucket.first)];
      if (slot.hash == hash && slot.length == length &&
          sameKey(keys_.data() + slot.key, key, length)) {
        return bucket;
      }
    }
  }

  std::vector<Slot> slots_;
  std::vector<Bucket> buckets_;
  int32_t switching_ = kNone;
  // The folded bare names, one after the other, each with the NULs after it up to a multiple of
  // eight: keys are compared and stored a word at a time. The first keysUsed_ bytes are in use.
  std::string keys_;
  size_t keysUsed_ = 0;
  size_t bucketMask_ = 15;  // the buckets in use, a power of two less one
};

// The tables of the cached search, kept from directory to directory.
OlderNames& olderNamesStorage() {
  static OlderNames names;
  return names;
}

// Where matching takes the newer directory's lines from, one after the other: the newer line
// block, whose slots lose a marker as they are classified, or the newer index itself.
struct BlockLines {
  LineBlock& block;
  uint32_t at = 0;

  std::string_view next() { return block.text(at++); }
  void classified(std::string_view line) { block.keepEnd(at - 1, line.size()); }
};

// The read pass found these lines: an end of the file among them means the file changed, and
// past it a line reads as empty.
struct FileLines {
  InputFile& input;

  std::string_view next() {
    std::string_view line;
    if (!input.readLine(line)) input.fail(InputFile::kChanged);
    return line;
  }
  void classified(std::string_view) {}
};

// The state of one directory's matching. With older names (the cached search) or without (the
// straightforward one); everything else is the same code.
template <class NewerLines>
struct FileMatching {
  MergeContext& context;
  NewerLines& newer;
  uint32_t olderCount;
  OlderNames* olderNames = nullptr;
  const char* set = context.reading.options.SpecialCharacterSet;
  MarkTable marks{set};
  uint32_t newFilesHere = 0;
  Name olderName = {};
  HeaderFormat cachedFormat = context.reading.classifier.active;  // of olderNames

  // Auto-detection installed a format: the older names are those of that format from now on.
  void followFormat() {
    HeaderFormat active = context.reading.classifier.active;
    if (olderNames == nullptr || active == cachedFormat) return;
    olderNames->build(context, olderCount, nullptr);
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
      LineKind kind = classifyLine(context.reading.classifier, line, context.reading.name);
      followFormat();
      newer.classified(line);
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
      reading.line = text;
      LineKind kind = reading.classify();
      followFormat();
      if (kind == CommentStart) {
        index.writeLine(reading.text());
        i = passCommentBlock(i + 1, newerCount, true) - 1;
      } else if (kind == NoCopyCommentStart) {
        i = passCommentBlock(i + 1, newerCount, false) - 1;
      } else {
        matchFileLine();
      }
    }
    if (newFilesHere != 0) context.log.endLine();
    return 0;
  }
};

// Why the cache gives the same bytes. A classification is a function of the line and the active
// classifier; its one side effect is that the auto-detecting classifier installs a format when
// it meets a header. With a fixed format (every format but AutoDetect) nothing can change the
// classifier, so the straightforward search's repeated classifications of an older line all
// give what the one classification here gave, and the names, marks and matches are the same.
// With AutoDetect still active, the straightforward search classifies the older lines from the
// first for each newer line, so the format is installed, if at all, either by a newer line's
// own classification or when the search first comes to the lowest older slot whose
// classification installs it (switching()): that happens for the first newer line that has no
// unmatched slot of its name before it, and no slot at or after it is matched before. Up to
// then every classification is under AutoDetect and installs nothing, so the names built here
// hold; at that slot the search classifies it for real, and compares and goes on after it under
// the new format, as meetSwitchingSlot() does with names built again for that format. Each
// newer line is classified once, as read, and followFormat() rebuilds the names whenever that
// installed a format. (In practice this happens only for older lines that loading changed:
// every line the merge pass classifies was classified by the read pass, and if AutoDetect is
// still active none of those was a header in any format; but an older line stored without its
// leading "**NEW** " (say "**NEW** Directory x") is a new text that can be one.) Every step stays
// linear in the directory's lines.
// Names that loading learnt (LoadedNames) are taken for a slot only when its kept text is the
// text loading classified, under the format now active, and that classification switched
// nothing: classifying it again here would give the same name and switch nothing either.
template <class NewerLines>
int matchWith(MergeContext& context, NewerLines& newer, uint32_t newerCount, uint32_t olderCount,
              const LoadedNames* loaded) {
  OlderNames& olderNames = olderNamesStorage();
  bool cached = !context.straightforwardMatching;
  if (cached) olderNames.build(context, olderCount, loaded);
  FileMatching<NewerLines> matching{context, newer, olderCount, cached ? &olderNames : nullptr};
  // Under a keyword format the cached search classifies no older line while it runs: only the
  // newer ones, as read.
  LineClassifier& classifier = context.reading.classifier;
  classifier.plainLinesHoldNoKeyword = cached && context.newerLinesHoldNoKeyword;
  int status = matching.run(newerCount);
  classifier.plainLinesHoldNoKeyword = false;
  return status;
}

}  // namespace

size_t nameKey(std::string_view name, char* key) {
  return foldNameKey(name, key);
}

bool namesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldByte(a[i]) != foldByte(b[i])) return false;
  }
  return true;
}

bool namesNoFile(const ComparerOptions& options, std::string_view name) {
  return countMarks(options.SpecialCharacterSet, name) == name.size();
}

int matchFilesStraightforward(MergeContext& context, uint32_t newerCount, uint32_t olderCount) {
  BlockLines newer{context.newerLines};
  FileMatching<BlockLines> matching{context, newer, olderCount};
  return matching.run(newerCount);
}

int matchFiles(MergeContext& context, uint32_t newerCount, uint32_t olderCount,
               const LoadedNames* loaded) {
  BlockLines newer{context.newerLines};
  return matchWith(context, newer, newerCount, olderCount, loaded);
}

int matchFiles(MergeContext& context, InputFile& newerIndex, uint32_t newerCount,
               uint32_t olderCount, const LoadedNames* loaded) {
  FileLines newer{newerIndex};
  return matchWith(context, newer, newerCount, olderCount, loaded);
}

}  // namespace korven
