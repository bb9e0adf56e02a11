// What the matcher knows of an older directory's names: those that loading learnt, and the table
// of bare names it finds the older line of a newer one in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comparer/merging/marks.h"
#include "comparer/merging/name_key.h"
#include "comparer/reading/directory_table.h"
#include "comparer/reading/line_classifier.h"

namespace korven {

// What loading learnt of each kept line: its name, as the classifier delivered it, where the
// kept text is the text classified (no "**NEW** " was removed) and that classification left the
// classifier as it was, under format. The names lie one after the other, each after a byte that
// holds its length; the storage grows with the largest directory and is reused.
struct LoadedNames {
  static constexpr uint32_t kUnknown = UINT32_MAX;

  HeaderFormat format = HeaderFormat::AutoDetect;
  std::vector<uint32_t> start;  // per kept line: where its name's length lies in text, or kUnknown
  std::string text;             // its first `used` bytes hold the names
  size_t used = 0;

  void clear() {
    start.clear();
    used = 0;
  }
  // The name's whole buffer is copied, a copy of a fixed size; only its length counts.
  void add(const Name& name) {
    if (text.size() - used < 1 + sizeof name.text) grow();
    start.push_back(static_cast<uint32_t>(used));
    char* at = text.data() + used;
    at[0] = static_cast<char>(name.length);
    std::memcpy(at + 1, name.text, sizeof name.text);
    used += 1 + name.length;
  }
  void addUnknown() { start.push_back(kUnknown); }
  // Out of line: it runs only while the storage grows to the largest directory.
  __attribute__((noinline)) void grow() { text.resize(2 * text.size() + 1 + kNameCapacity); }
  std::optional<std::string_view> name(size_t line) const {
    if (start[line] == kUnknown) return std::nullopt;
    const char* at = text.data() + start[line];
    return std::string_view(at + 1, static_cast<unsigned char>(*at));
  }
};

// The older lines of one directory, each classified once: its carried marks and its bare name
// folded, chained by bare name in slot order. Matching takes the first unmatched line of a
// chain, which is the first unmatched slot with an equal bare name: the straightforward search.
// Its tables grow with the largest directory and are reused from directory to directory.
class OlderNames {
 public:
  static constexpr int32_t kNone = -1;

  // Classifies every non-empty slot of the first olderCount of lines under the active format;
  // with the names that loading learnt for these lines, those are not classified again. A line
  // that names no file is left out: no newer line looks for it. So is a line whose
  // classification would install a format (auto-detection still active): the classifier is left
  // as it was, and the first such slot is switching().
  void build(LineClassifier& classifier, const LineBlock& lines, uint32_t olderCount,
             const MarkTable& marks, const LoadedNames* loaded);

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

  // The tables cleared for olderCount slots.
  void clear(uint32_t olderCount);

  // key has room for kNameKeyCapacity bytes.
  static size_t fold(std::string_view name, char* key, uint32_t& hash) {
    size_t length = nameKey(name, key);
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

}  // namespace korven
