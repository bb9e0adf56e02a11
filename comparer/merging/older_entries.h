// What the matcher knows of an older directory of a listing: each kept line's entry, and the
// entries chained by name, whole and exact, in slot order, so that a newer entry takes the first
// unmatched older entry of its name.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "comparer/reading/directory_table.h"
#include "comparer/reading/listing_classifier.h"

namespace korven {

class OlderEntries {
 public:
  static constexpr int32_t kNone = -1;

  // For loading: no entries yet, then one per kept line (with an empty name for a line that is
  // no entry), views of the line block's copies; or one to be read from its line when asked for.
  void clear() {
    entries_.clear();
    read_.clear();
  }
  void add(const ListingEntry& entry) {
    entries_.push_back(entry);
    read_.push_back(1);
  }
  void addUnread() {
    entries_.emplace_back();
    read_.push_back(0);
  }
  size_t size() const { return entries_.size(); }

  // The entries of the first olderCount lines, to be matched: those that loading added (loaded),
  // else the entries of the lines. An entry is read from its line when first asked for: most
  // lines of a listing are matched by their text alone, with takeIfNext(). The chains are built
  // when take() first needs them: most directories match slot after slot, in their order, with
  // takeIfFirst().
  void prepare(const LineBlock& lines, uint32_t olderCount, const ListingMarks& marks, bool loaded);

  // The first unmatched slot whose entry is named name, now taken; or kNone. A slot matched
  // otherwise must have been emptied in the line block by now.
  int32_t take(std::string_view name);
  // Whether slot j is the first unmatched slot of its entry's name, as take() of that name
  // would find it; if so it is now taken. No name is hashed: before the chains are built, only
  // the slot after those taken so far, one after the other from the first, is; after, the slot
  // knows its chain.
  bool takeIfFirst(uint32_t j);
  // Whether slot j is the slot after those taken so far, one after the other from the first,
  // before the chains are built; if so it is now taken, whatever its line is. A line that is no
  // entry is never matched, so taking it changes nothing but where the next slot is looked for.
  bool takeIfNext(uint32_t j);
  const ListingEntry& entry(int32_t j) {
    auto at = static_cast<size_t>(j);
    if (read_[at] == 0) [[unlikely]] {
      read(at);
    }
    return entries_[at];
  }

 private:
  struct Bucket {
    int32_t head;  // the chain's first unmatched slot; kNone for a free bucket or a spent chain
    int32_t tail;
    std::string_view name;  // empty for a free bucket
    uint64_t hash;
  };

  void read(size_t j);
  Bucket& findBucket(std::string_view name, uint64_t hash);
  // The chains of the slots not yet taken; an empty slot is left out.
  void chain();

  std::vector<ListingEntry> entries_;
  std::vector<uint8_t> read_;            // per slot, whether its entry has been read
  std::vector<std::string_view> texts_;  // per slot, its line as loaded, until its entry is read
  const ListingMarks* marks_ = nullptr;
  std::vector<int32_t> next_;      // per slot, the next slot of the same name
  std::vector<int32_t> bucketOf_;  // per slot, its name's bucket; kNone for a slot left out
  std::vector<Bucket> buckets_;
  size_t bucketMask_ = 15;  // the buckets in use, a power of two less one
  const LineBlock* lines_ = nullptr;
  uint32_t count_ = 0;    // the slots to match
  bool chained_ = false;  // next_, bucketOf_ and the buckets hold the chains
  uint32_t inOrder_ = 0;  // before that, the slots taken, one after the other from the first
};

// The same entry, its views moved from the text at from to the copy of it at to.
ListingEntry movedEntry(const ListingEntry& entry, const char* from, const char* to);

}  // namespace korven
