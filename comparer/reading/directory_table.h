// The read pass: one record per directory of an index, and no line held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "comparer/reading/input_file.h"
#include "comparer/reading/markup.h"
#include "comparer/reading/reading_context.h"

namespace korven {

// The limits that hold unless --no-limits lifts them.
constexpr size_t kMaxDirectories = 230;
constexpr size_t kMaxDirectoryLines = 500;

enum DirectoryFlag : uint16_t { notFound = 1 };

struct DirectoryRecord {
  NameBuffer name = {};
  int64_t headerPosition = 0;  // byte offset of the header line
  uint32_t matchIndex = 0;     // in the other table, while notFound is clear
  uint64_t headerLength = 0;   // bytes from the header line to the first line of the lines part
  uint32_t lineCount = 0;
  uint16_t flags = 0;
};

// The records in use are the first count; the storage grows as the read pass needs it.
struct DirectoryTable {
  std::vector<DirectoryRecord> records = std::vector<DirectoryRecord>(kMaxDirectories);
  uint32_t count = 0;

  // Record i, cleared, the table grown to hold it.
  DirectoryRecord& clearedRecord(uint32_t i) {
    if (i >= records.size()) records.resize(records.size() * 2 > i ? records.size() * 2 : i + 1);
    return records[i] = DirectoryRecord{};
  }
};

// One directory's lines, whole, one after the other in one arena; a slot of length 0 is empty.
// The arena and the slots are kept from directory to directory, so they grow only with the
// largest directory and nothing is allocated per line.
class LineBlock {
 public:
  LineBlock() {
    arena_.reserve(kMaxDirectoryLines * 80);
    slots_.reserve(kMaxDirectoryLines);
  }

  void clear() {
    arena_.clear();
    slots_.clear();
  }
  size_t size() const { return slots_.size(); }
  // A new last slot holding line.
  void append(std::string_view line) {
    slots_.push_back({arena_.size(), line.size()});
    arena_.insert(arena_.end(), line.begin(), line.end());
  }
  std::string_view text(size_t slot) const {
    return {arena_.data() + slots_[slot].offset, slots_[slot].length};
  }
  bool isEmpty(size_t slot) const { return slots_[slot].length == 0; }
  void empty(size_t slot) { slots_[slot].length = 0; }
  // Slot now holds its last length characters (a classifier took a marker off its front).
  void keepEnd(size_t slot, size_t length) {
    slots_[slot].offset += slots_[slot].length - length;
    slots_[slot].length = length;
  }

 private:
  struct Slot {
    size_t offset;
    size_t length;
  };
  std::vector<char> arena_;
  std::vector<Slot> slots_;
};

// Reads input from its current position to its end into table. 0 or a negative ReaderError;
// ReadFailure when a read failed, whatever the lines read up to then held.
int readDirectoryTable(ReadingContext& context, InputFile& input, DirectoryTable& table);

}  // namespace korven
