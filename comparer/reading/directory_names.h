// The names of a table's records, kept as what each shares with the name before and the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korven {

// A listing's directory names mostly repeat the path of the one before: kept whole they were two
// thirds of its tables, all of it fresh memory at every run. Each name is kept as the length of
// the front it shares with the name before and the bytes after that; every 16th name is kept
// whole, so that any name is rebuilt from at most 16. The storage is kept when it is cleared.
class DirectoryNames {
 public:
  void clear();
  // The next record's name.
  void append(std::string_view name);
  uint32_t size() const { return count_; }
  // The name appended last.
  std::string_view last() const { return {last_.data(), lastLength_}; }

 private:
  friend class NameReader;
  static constexpr uint32_t kBlockShift = 4;
  static constexpr uint32_t kBlockMask = (uint32_t{1} << kBlockShift) - 1;

  char* room(size_t length, bool newBlock);
  void nextChunk(size_t length);

  struct Chunk {
    std::unique_ptr<char[]> bytes;
    size_t size;
  };
  std::vector<Chunk> chunks_;
  size_t chunk_ = 0;           // the chunk being filled
  char* end_ = nullptr;        // of what it holds
  char* limit_ = nullptr;      // of its room
  std::vector<char*> blocks_;  // each block's first name, whole; a block never spans chunks
  std::string last_;           // in its first lastLength_ bytes
  size_t lastLength_ = 0;
  uint32_t count_ = 0;
};

// Names rebuilt one at a time, fastest in order. A name read stays valid until the next read.
class NameReader {
 public:
  explicit NameReader(const DirectoryNames& names) : names_(names) {}
  std::string_view operator()(uint32_t i);

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  const DirectoryNames& names_;
  std::string text_;  // name index_, in its first length_ bytes
  size_t length_ = 0;
  const char* next_ = nullptr;  // the name after it
  uint32_t index_ = kNone;
};

}  // namespace korven
