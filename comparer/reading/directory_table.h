// The read pass: one record per directory of an index, and no line held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "comparer/reading/input_file.h"
#include "comparer/reading/markup.h"
#include "comparer/reading/reading_context.h"

namespace korven {

constexpr size_t kMaxDirectories = 230;
constexpr size_t kMaxDirectoryLines = 500;

enum DirectoryFlag : uint16_t { notFound = 1 };

struct DirectoryRecord {
  NameBuffer name = {};
  int64_t headerPosition = 0;  // byte offset of the header line
  uint16_t matchIndex = 0;     // in the other table, while notFound is clear
  uint32_t headerLength = 0;   // bytes from the header line to the first line of the lines part
  uint16_t lineCount = 0;
  uint16_t flags = 0;
};

struct DirectoryTable {
  DirectoryRecord records[kMaxDirectories];
  uint16_t count = 0;
};

// One directory's lines, each with its length (a NUL in a line is an ordinary character); a slot
// of length 0, whose first character is the terminator, is empty.
struct LineBlock {
  char slots[kMaxDirectoryLines][kLineCapacity];
  uint8_t lengths[kMaxDirectoryLines] = {};

  std::string_view text(size_t slot) const { return {slots[slot], lengths[slot]}; }
  bool isEmpty(size_t slot) const { return lengths[slot] == 0; }
  void store(size_t slot, const char* line, size_t length) {
    std::memcpy(slots[slot], line, length);
    slots[slot][length] = '\0';
    lengths[slot] = static_cast<uint8_t>(length);
  }
  void empty(size_t slot) {
    slots[slot][0] = '\0';
    lengths[slot] = 0;
  }
};

// Reads input from its current position to its end into table. 0 or a negative ReaderError;
// ReadFailure when a read failed, whatever the lines read up to then held.
int readDirectoryTable(ReadingContext& context, InputFile& input, DirectoryTable& table);

}  // namespace korven
