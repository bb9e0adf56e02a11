// The read pass: one record per directory of an index, and no line held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "comparer/files/input_file.h"
#include "comparer/reading/markup.h"
#include "comparer/reading/reading_context.h"

namespace korven {

// The limits that hold unless --no-limits lifts them.
constexpr size_t kMaxDirectories = 230;
constexpr size_t kMaxDirectoryLines = 500;

// noKeywordLines: no plain line of the lines part held a keyword of the format (see
// LineClassifier::plainKeywordLines), so that the merge pass names them by their first tokens
// without looking for one.
enum DirectoryFlag : uint16_t { notFound = 1, noKeywordLines = 2 };

struct DirectoryRecord {
  Name name = {};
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

// One directory's lines, whole, in an arena of chunks that are kept from directory to directory:
// it grows only with the largest directory, nothing is allocated per line, and a stored line
// never moves. A slot of length 0 is empty.
class LineBlock {
 public:
  LineBlock() { slots_.reserve(kMaxDirectoryLines); }

  void clear() {
    slots_.clear();
    chunk_ = 0;
    used_ = 0;
  }
  size_t size() const { return slots_.size(); }
  // A new last slot holding line.
  void append(std::string_view line) {
    char* at = room(line.size());
    if (!line.empty()) std::memcpy(at, line.data(), line.size());
    slots_.push_back({at, line.size()});
  }
  std::string_view text(size_t slot) const { return {slots_[slot].text, slots_[slot].length}; }
  bool isEmpty(size_t slot) const { return slots_[slot].length == 0; }
  void empty(size_t slot) { slots_[slot].length = 0; }
  // Slot now holds its last length characters (a classifier took a marker off its front).
  void keepEnd(size_t slot, size_t length) {
    slots_[slot].text += slots_[slot].length - length;
    slots_[slot].length = length;
  }

 private:
  static constexpr size_t kChunkSize = size_t{1} << 16;
  struct Slot {
    const char* text;
    size_t length;
  };
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    size_t size;
  };

  // Room for length characters in the first chunk from the current one on that has it.
  char* room(size_t length) {
    while (chunk_ < chunks_.size() && chunks_[chunk_].size - used_ < length) {
      ++chunk_;
      used_ = 0;
    }
    if (chunk_ == chunks_.size()) {
      size_t size = length > kChunkSize ? length : kChunkSize;
      chunks_.push_back({std::make_unique<char[]>(size), size});
    }
    char* at = chunks_[chunk_].bytes.get() + used_;
    used_ += length;
    return at;
  }

  std::vector<Slot> slots_;
  std::vector<Chunk> chunks_;
  size_t chunk_ = 0;  // the chunk being filled
  size_t used_ = 0;   // of it
};

// Reads input from its current position to its end into table. 0 or a negative ReaderError;
// ReadFailure when a read failed, whatever the lines read up to then held.
int readDirectoryTable(ReadingContext& context, InputFile& input, DirectoryTable& table);

}  // namespace korven
