/*
 * Matches listing entries by exact name in two stages. While matches come in slot order,
 * takeIfNext() and takeIfFirst() only advance inOrder_. The first take() hashes the names of the
 * remaining slots into chains; from then on takeIfFirst() works on the chains and takeIfNext()
 * refuses. Slots matched some other way must be emptied in the line block before that, since
 * chain() skips empty ones.
 */
#include "comparer/merging/older_entries.h"

#include <algorithm>

#include "comparer/merging/byte_hash.h"
#include "comparer/reading/line_classifier.h"

namespace korven {

void OlderEntries::prepare(const LineBlock& lines, uint32_t olderCount, const ListingMarks& marks,
                           bool loaded) {
  if (!loaded) {
    entries_.assign(olderCount, ListingEntry{});
    read_.assign(olderCount, 0);
  }
  // Matching empties the slots it takes, so an entry not yet read is read from the text kept
  // here.
  texts_.resize(olderCount);
  for (uint32_t j = 0; j < olderCount; ++j) texts_[j] = lines.text(j);
  marks_ = &marks;
  lines_ = &lines;
  count_ = olderCount;
  chained_ = false;
  inOrder_ = 0;
}

void OlderEntries::chain() {
  const LineBlock& lines = *lines_;
  next_.assign(count_, kNone);
  bucketOf_.assign(count_, kNone);
  // There are at least two buckets per slot: 6 slots keep the 16 buckets, 20 slots need 40 and get
  // 64.
  bucketMask_ = 15;
  while (bucketMask_ + 1 < 2 * static_cast<size_t>(count_)) bucketMask_ = bucketMask_ * 2 + 1;
  if (buckets_.size() <= bucketMask_) buckets_.resize(bucketMask_ + 1);
  std::fill(buckets_.begin(), buckets_.begin() + static_cast<std::ptrdiff_t>(bucketMask_ + 1),
            Bucket{kNone, kNone, {}, 0});
  // Slots below inOrder_ are taken or nameless, so the chains start after them; going upwards
  // makes each head the lowest unmatched slot.
  for (uint32_t j = inOrder_; j < count_; ++j) {
    if (lines.isEmpty(j)) continue;
    std::string_view name = entry(static_cast<int32_t>(j)).name;
    if (name.empty()) continue;
    uint64_t hash = hashBytes(name);
    Bucket& bucket = findBucket(name, hash);
    auto slot = static_cast<int32_t>(j);
    bucketOf_[j] = static_cast<int32_t>(&bucket - buckets_.data());
    if (bucket.name.empty()) {
      bucket = {slot, slot, name, hash};
    } else {
      next_[static_cast<size_t>(bucket.tail)] = slot;
      bucket.tail = slot;
    }
  }
  chained_ = true;
}

int32_t OlderEntries::take(std::string_view name) {
  if (!chained_) chain();
  Bucket& bucket = findBucket(name, hashBytes(name));
  int32_t j = bucket.head;
  // The bucket keeps its name when its chain runs out, so probing still passes over it and a
  // repeated take() gives kNone.
  if (j != kNone) bucket.head = next_[static_cast<size_t>(j)];
  return j;
}

bool OlderEntries::takeIfFirst(uint32_t j) {
  if (!chained_) {
    // The slots before j are all taken, or name nothing: j is the first unmatched slot of any
    // name.
    while (inOrder_ < j && inOrder_ < count_ &&
           entry(static_cast<int32_t>(inOrder_)).name.empty()) {
      ++inOrder_;
    }
    // With slots a, no entry, b, a and slot 0 taken, asking for slot 3 moves inOrder_ to 2 and
    // fails there, as b is still unmatched.
    if (j != inOrder_ || j >= count_ || entry(static_cast<int32_t>(j)).name.empty() ||
        lines_->isEmpty(j)) {
      return false;
    }
    ++inOrder_;
    return true;
  }
  if (j >= bucketOf_.size() || bucketOf_[j] == kNone) return false;
  Bucket& bucket = buckets_[static_cast<size_t>(bucketOf_[j])];
  // bucketOf_ is not reset when a slot is taken; a second request for it fails here because head
  // has moved on.
  if (bucket.head != static_cast<int32_t>(j)) return false;
  bucket.head = next_[j];
  return true;
}

bool OlderEntries::takeIfNext(uint32_t j) {
  if (chained_ || j != inOrder_ || j >= count_) return false;
  ++inOrder_;
  return true;
}

void OlderEntries::read(size_t j) {
  std::string_view line = texts_[j];
  classifyEntryLine(*marks_, line, entries_[j]);
  read_[j] = 1;
}

// The bucket of name, or the free bucket where it would go; the table is over half free.
OlderEntries::Bucket& OlderEntries::findBucket(std::string_view name, uint64_t hash) {
  for (size_t at = hash & bucketMask_;; at = (at + 1) & bucketMask_) {
    Bucket& bucket = buckets_[at];
    if (bucket.name.empty() || (bucket.hash == hash && bucket.name == name)) return bucket;
  }
}

ListingEntry movedEntry(const ListingEntry& entry, const char* from, const char* to) {
  auto moved = [&](std::string_view part) {
    // A null part has no position in from, so there is no offset to carry over.
    if (part.data() == nullptr) return part;
    return std::string_view(to + (part.data() - from), part.size());
  };
  ListingEntry copy = entry;
  copy.marks = moved(entry.marks);
  copy.size = moved(entry.size);
  copy.name = moved(entry.name);
  copy.target = moved(entry.target);
  return copy;
}

}  // namespace korven
