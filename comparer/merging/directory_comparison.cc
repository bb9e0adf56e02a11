#include "comparer/merging/directory_comparison.h"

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

// The first record of each name in a table, found by hashing: the straight search for the first
// equal name, in time linear in the two tables.
class FirstRecords {
 public:
  FirstRecords(const DirectoryTable& table, bool listing) : table_(table), listing_(listing) {
    while (mask_ + 1 < 2 * static_cast<size_t>(table.count)) mask_ = mask_ * 2 + 1;
    slots_.assign(mask_ + 1, kNone);
    for (uint32_t j = 0; j < table.count; ++j) {
      uint32_t& slot = find(table.records[j].name());
      if (slot == kNone) slot = j;
    }
  }

  // The index of the first record named name, or kNone.
  uint32_t first(std::string_view name) { return find(name); }

  static constexpr uint32_t kNone = UINT32_MAX;

 private:
  uint32_t& find(std::string_view name) {
    for (size_t at = hashDirectoryName(name, listing_) & mask_;; at = (at + 1) & mask_) {
      uint32_t& slot = slots_[at];
      if (slot == kNone) return slot;
      std::string_view other = table_.records[slot].name();
      if (listing_ ? listedDirectoryNamesEqual(other, name) : directoryNamesEqual(other, name)) {
        return slot;
      }
    }
  }

  const DirectoryTable& table_;
  bool listing_;
  size_t mask_ = 15;
  std::vector<uint32_t> slots_;  // record indices, or kNone
};

}  // namespace

uint32_t compareDirectoryLists(DirectoryTable& table, const DirectoryTable& other, bool listing) {
  FirstRecords firstOfOther(other, listing);
  uint32_t unmatched = 0;
  for (uint32_t i = 0; i < table.count; ++i) {
    DirectoryRecord& record = table.records[i];
    record.flags = static_cast<uint16_t>(record.flags & ~notFound);
    uint32_t j = firstOfOther.first(record.name());
    if (j != FirstRecords::kNone) {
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
      index.writeLine(record.name());
    }
    log.write("  ");
    log.writeLine(record.name());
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
