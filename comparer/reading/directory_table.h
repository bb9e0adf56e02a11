// The read pass: one record per directory of an index, and no line held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "comparer/files/input_file.h"
#include "comparer/reading/directory_names.h"
#include "comparer/reading/markup.h"
#include "comparer/reading/reading_context.h"

namespace korven {

// The limits that hold unless --no-limits lifts them.
constexpr size_t kMaxDirectories = 230;
constexpr size_t kMaxDirectoryLines = 500;

// noKeywordLines: no plain line of the lines part held a keyword of the format (see
// LineClassifier::plainKeywordLines), so that the merge pass names them by their first tokens
// without looking for one. noHeaderLine: a listing's first directory ".", which begins without a
// header and has an empty header block.
enum DirectoryFlag : uint16_t { notFound = 1, noKeywordLines = 2, noHeaderLine = 4 };

// Texts kept one after the other in chunks that are kept when it is cleared: it grows only as far
// as the most it has held, nothing is allocated for each text, and a kept text never moves.
class TextArena {
 public:
  void clear() {
    chunk_ = 0;
    used_ = 0;
  }
  // A copy of text.
  std::string_view keep(std::string_view text) {
    char* at = room(text.size());
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
  }
  // Room for length characters, kept as the caller writes them there.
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

 private:
  static constexpr size_t kChunkSize = size_t{1} << 16;
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    size_t size;
  };

  std::vector<Chunk> chunks_;
  size_t chunk_ = 0;  // the chunk being filled
  size_t used_ = 0;   // of it
};

// Laid out to take 32 bytes: a listing's table can hold hundreds of thousands. Its name, as the
// classifier delivered it, is the table's name of the same index.
struct DirectoryRecord {
  int64_t headerPosition = 0;  // byte offset of the header line
  uint64_t headerLength = 0;   // bytes from the header line to the first line of the lines part
  uint32_t matchIndex = 0;     // in the other table, while notFound is clear
  uint32_t lineCount = 0;
  uint16_t flags = 0;
};

// A table's records, in blocks that never move: the storage grows a block at a time, with no
// copy, and holds at most one block more than the records in use.
class DirectoryRecords {
 public:
  DirectoryRecord& operator[](size_t i) { return blocks_[i >> kShift][i & kMask]; }
  const DirectoryRecord& operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }
  // Room for records 0 to i.
  void reach(size_t i) {
    while (blocks_.size() <= i >> kShift) {
      blocks_.push_back(std::make_unique<DirectoryRecord[]>(kMask + 1));
    }
  }

 private:
  static constexpr size_t kShift = 10;  // 1,024 records a block
  static constexpr size_t kMask = (size_t{1} << kShift) - 1;
  std::vector<std::unique_ptr<DirectoryRecord[]>> blocks_;
};

// The records in use are the first count, named in order; the storage grows as the read pass
// needs it.
struct DirectoryTable {
  DirectoryRecords records;
  uint32_t count = 0;
  DirectoryNames names;  // of the records, one for each that has begun

  DirectoryTable() { records.reach(0); }
  // Record i, cleared, the table grown to hold it.
  DirectoryRecord& clearedRecord(uint32_t i) {
    records.reach(i);
    return records[i] = DirectoryRecord{};
  }
};

// One directory's lines, whole, in an arena that is kept from directory to directory: it grows
// only with the largest directory, nothing is allocated per line, and a stored line never moves.
// A slot of length 0 is empty.
class LineBlock {
 public:
  LineBlock() { slots_.reserve(kMaxDirectoryLines); }

  void clear() {
    slots_.clear();
    text_.clear();
  }
  size_t size() const { return slots_.size(); }
  // A new last slot holding line.
  void append(std::string_view line) { slots_.push_back(text_.keep(line)); }
  std::string_view text(size_t slot) const { return slots_[slot]; }
  bool isEmpty(size_t slot) const { return slots_[slot].empty(); }
  void empty(size_t slot) { slots_[slot] = {}; }
  // Slot now holds what classifying it left: its end (a marker taken off its front), or the
  // classifier's own text (a marker taken from behind marks), which is kept here.
  void keepClassified(size_t slot, std::string_view line) {
    std::string_view& text = slots_[slot];
    bool end = line.data() + line.size() == text.data() + text.size();
    text = end ? line : text_.keep(line);
  }

 private:
  std::vector<std::string_view> slots_;
  TextArena text_;
};

// Reads input from its current position to its end into table. 0 or a negative ReaderError;
// ReadFailure when a read failed, whatever the lines read up to then held. With implicitTop the
// input is a listing whose first directory, ".", has no header: it begins at the current
// position, or after the new-directory marker that stands there.
int readDirectoryTable(ReadingContext& context, InputFile& input, DirectoryTable& table,
                       bool implicitTop = false);

}  // namespace korven
