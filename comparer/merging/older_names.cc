/*
 * Builds the hash table that finds older lines by folded bare name. build() resets the tables,
 * gets each slot's name from loading or from the classifier, splits off its marks, then stores the
 * folded key and appends the slot to its bucket's chain. Slots go in upwards, so a new chain's
 * head is its lowest slot.
 */
#include "comparer/merging/older_names.h"

#include <algorithm>

namespace korven {

void OlderNames::clear(uint32_t olderCount) {
  switching_ = kNone;
  if (slots_.size() < olderCount) slots_.resize(olderCount);
  bucketMask_ = 15;
  while (bucketMask_ + 1 < 2 * static_cast<size_t>(olderCount)) bucketMask_ = bucketMask_ * 2 + 1;
  if (buckets_.size() <= bucketMask_) buckets_.resize(bucketMask_ + 1);
  std::fill(buckets_.begin(), buckets_.begin() + static_cast<std::ptrdiff_t>(bucketMask_ + 1),
            Bucket{kNone, kNone, kNone});
  keysUsed_ = 0;
}

void OlderNames::build(LineClassifier& classifier, const LineBlock& lines, uint32_t olderCount,
                       const MarkTable& marks, const LoadedNames* loaded) {
  clear(olderCount);
  HeaderFormat format = classifier.active;
  // Names learnt under another format may differ from what this one gives, so they are dropped and
  // the lines classified again.
  if (loaded != nullptr && loaded->format != format) loaded = nullptr;
  Name classified;
  for (uint32_t j = 0; j < olderCount; ++j) {
    if (lines.isEmpty(j)) continue;
    std::optional<std::string_view> known;
    if (loaded != nullptr) known = loaded->name(j);
    std::string_view name;
    if (known) {
      name = *known;
    } else {
      classifier(lines.text(j), classified);
      if (classifier.active != format) {
        // Put back at once, so that the slots after this one are still classified under format.
        classifier.active = format;
        if (switching_ == kNone) switching_ = static_cast<int32_t>(j);
        continue;
      }
      name = classified;
    }
    Slot& slot = slots_[j];
    size_t markCount = marks.count(name);
    slot.carried = static_cast<uint8_t>(markCount < kCarriedMarks ? markCount : kCarriedMarks);
    // At most two bytes: stored one by one rather than by a call.
    for (size_t i = 0; i < slot.carried; ++i) slot.marks[i] = name[i];
    char key[kNameKeyCapacity];
    slot.length = static_cast<uint8_t>(fold(name.substr(markCount), key, slot.hash));
    if (slot.length == 0) continue;
    slot.key = static_cast<uint32_t>(keysUsed_);
    // Keys take whole words: a length of 12 uses 16 bytes, NULs included.
    keysUsed_ += storeKey(key, slot.length);
    slot.next = kNone;
    Bucket& bucket = findBucket(key, slot.length, slot.hash);
    // first stays put when matching moves head, so the bucket's key can still be compared after
    // that slot is taken.
    if (bucket.first == kNone) {
      bucket.first = bucket.head = bucket.tail = static_cast<int32_t>(j);
    } else {
      slots_[static_cast<size_t>(bucket.tail)].next = static_cast<int32_t>(j);
      bucket.tail = static_cast<int32_t>(j);
    }
  }
}

}  // namespace korven
