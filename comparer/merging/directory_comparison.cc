#include "comparer/merging/directory_comparison.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "comparer/merging/byte_hash.h"

namespace korven {

bool directoryNamesEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && equalsIgnoringCase(a.data(), b.data(), a.size());
}

namespace {

std::string_view withoutDotSlash(std::string_view name) {
  return name.starts_with("./") ? name.substr(2) : name;
}

}  // namespace

bool listedDirectoryNamesEqual(std::string_view a, std::string_view b) {
  return withoutDotSlash(a) == withoutDotSlash(b);
}

namespace {

// Hashed as they are compared: a listing's without a leading "./", the others' in capitals.
uint32_t hashDirectoryName(std::string_view name, bool listing) {
  if (listing) return static_cast<uint32_t>(hashBytes(withoutDotSlash(name)));
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(toUpperAscii(c))) * 16777619u;
  return h;
}

// A table's names by hash, for finding the first record of a name. Two indexes mostly hold the
// same names in the same order, so the record after the last one matched is tried first: read in
// order, where a hash table is touched at random for every record, which on hundreds of thousands
// of directories cost most of the time.
class NameIndex {
 public:
  NameIndex(const DirectoryTable& table, bool listing)
      : count_(table.count), names_(table.names), listing_(listing) {
    byHash_.resize(count_);
    for (uint32_t j = 0; j < count_; ++j) {
      byHash_[j] = uint64_t{hashDirectoryName(names_(j), listing)} << 32 | j;
    }
    sortByHash();
    alone_.assign(count_, 1);
    for (uint32_t k = 1; k < count_; ++k) {
      if (byHash_[k] >> 32 == byHash_[k - 1] >> 32) {
        alone_[static_cast<uint32_t>(byHash_[k])] = 0;
        alone_[static_cast<uint32_t>(byHash_[k - 1])] = 0;
      }
    }
  }

  // The index of the first record named name, or kNone; expected is the record to try first.
  uint32_t first(std::string_view name, uint32_t expected) {
    if (expected < count_ && alone_[expected] != 0 && equal(names_(expected), name)) {
      return expected;  // no other record has its name
    }
    uint32_t hash = hashDirectoryName(name, listing_);
    auto at = std::lower_bound(byHash_.begin(), byHash_.end(), uint64_t{hash} << 32);
    for (; at != byHash_.end() && *at >> 32 == hash; ++at) {
      uint32_t j = static_cast<uint32_t>(*at);
      if (equal(names_(j), name)) return j;
    }
    return kNone;
  }

  static constexpr uint32_t kNone = UINT32_MAX;

 private:
  bool equal(std::string_view a, std::string_view b) const {
    return listing_ ? listedDirectoryNamesEqual(a, b) : directoryNamesEqual(a, b);
  }

  // By hash and, among equal hashes, by record: a stable radix sort on the hash's bytes of keys
  // made in the order of the records.
  void sortByHash() {
    std::vector<uint64_t> spare(byHash_.size());
    for (int shift = 32; shift < 64; shift += 8) {
      size_t starts[257] = {};
      for (uint64_t key : byHash_) ++starts[(key >> shift & 0xff) + 1];
      for (size_t b = 1; b < 257; ++b) starts[b] += starts[b - 1];
      for (uint64_t key : byHash_) spare[starts[key >> shift & 0xff]++] = key;
      byHash_.swap(spare);
    }
  }

  uint32_t count_;
  NameReader names_;
  bool listing_;
  std::vector<uint64_t> byHash_;  // hash << 32 | record, in order
  std::vector<uint8_t> alone_;    // whether no other record's name has the record's hash
};

}  // namespace

uint32_t compareDirectoryLists(DirectoryTable& table, const DirectoryTable& other, bool listing) {
  NameIndex otherNames(other, listing);
  NameReader names(table.names);
  uint32_t unmatched = 0;
  uint32_t expected = 0;
  for (uint32_t i = 0; i < table.count; ++i) {
    DirectoryRecord& record = table.records[i];
    record.flags = static_cast<uint16_t>(record.flags & ~notFound);
    uint32_t j = otherNames.first(names(i), expected);
    if (j != NameIndex::kNone) {
      record.matchIndex = j;
      expected = j + 1;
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
  NameReader names(older.names);
  for (uint32_t i = 0; i < older.count; ++i) {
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
      index.writeLine(names(i));
    }
    log.write("  ");
    log.writeLine(names(i));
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
