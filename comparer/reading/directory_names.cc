#include "comparer/reading/directory_names.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korven {

namespace {

constexpr size_t kChunkSize = size_t{1} << 16;
constexpr size_t kMaxLengthBytes = 10;  // two lengths of up to 5 bytes each

// A length in 7-bit groups, lowest first: most take one byte.
char* putLength(char* at, size_t length) {
  while (length >= 0x80) {
    *at++ = static_cast<char>(length | 0x80);
    length >>= 7;
  }
  *at++ = static_cast<char>(length);
  return at;
}

size_t getLength(const char*& at) {
  if (static_cast<unsigned char>(*at) < 0x80) return static_cast<unsigned char>(*at++);
  size_t length = 0;
  for (int shift = 0;; shift += 7) {
    auto byte = static_cast<unsigned char>(*at++);
    length |= size_t{byte & 0x7fu} << shift;
    if (byte < 0x80) return length;
  }
}

// Eight bytes a step: names of a listing share about a hundred.
size_t sharedFront(std::string_view a, std::string_view b) {
  size_t length = std::min(a.size(), b.size());
  size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; at + 8 <= length; at += 8) {
      uint64_t x;
      uint64_t y;
      std::memcpy(&x, a.data() + at, 8);
      std::memcpy(&y, b.data() + at, 8);
      if (x != y) return at + static_cast<size_t>(std::countr_zero(x ^ y) / 8);
    }
  }
  while (at < length && a[at] == b[at]) ++at;
  return at;
}

}  // namespace

void DirectoryNames::clear() {
  chunk_ = 0;
  end_ = chunks_.empty() ? nullptr : chunks_[0].bytes.get();
  limit_ = chunks_.empty() ? nullptr : end_ + chunks_[0].size;
  blocks_.clear();
  lastLength_ = 0;
  count_ = 0;
}

void DirectoryNames::append(std::string_view name) {
  bool whole = (count_ & kBlockMask) == 0;
  size_t shared = whole ? 0 : sharedFront(last(), name);
  size_t rest = name.size() - shared;
  char* at = room(kMaxLengthBytes + rest, whole);
  if (whole) blocks_.push_back(at);
  at = putLength(at, shared);
  at = putLength(at, rest);
  if (rest != 0) std::memcpy(at, name.data() + shared, rest);
  end_ = at + rest;
  if (last_.size() < name.size()) last_.resize(2 * name.size());
  if (rest != 0) std::memcpy(last_.data() + shared, name.data() + shared, rest);
  lastLength_ = name.size();
  ++count_;
}

// Room for length bytes after the last name. Where the chunk has too little, the open block's
// names move with it to the next, so that a block is read in one piece.
char* DirectoryNames::room(size_t length, bool newBlock) {
  if (static_cast<size_t>(limit_ - end_) >= length) return end_;
  const char* from = newBlock ? end_ : blocks_.back();
  auto carried = static_cast<size_t>(end_ - from);
  nextChunk(carried + length);
  if (carried != 0) std::memcpy(end_, from, carried);
  if (!newBlock) blocks_.back() = end_;
  end_ += carried;
  return end_;
}

void DirectoryNames::nextChunk(size_t length) {
  if (!chunks_.empty()) ++chunk_;
  while (chunk_ < chunks_.size() && chunks_[chunk_].size < length) ++chunk_;
  if (chunk_ == chunks_.size()) {
    size_t size = std::max(length, kChunkSize);
    chunks_.push_back({std::make_unique<char[]>(size), size});
  }
  end_ = chunks_[chunk_].bytes.get();
  limit_ = end_ + chunks_[chunk_].size;
}

std::string_view NameReader::operator()(uint32_t i) {
  if (i == index_) return {text_.data(), length_};
  using Names = DirectoryNames;
  uint32_t from = i & ~Names::kBlockMask;
  if (index_ != kNone && i > index_ && index_ >= from) {
    from = index_ + 1;  // on from the name before, in the same block
  } else {
    next_ = names_.blocks_[i >> Names::kBlockShift];
  }
  for (uint32_t k = from; k <= i; ++k) {
    size_t shared = getLength(next_);
    size_t rest = getLength(next_);
    length_ = shared + rest;
    if (text_.size() < length_) text_.resize(2 * length_);
    if (rest != 0) std::memcpy(text_.data() + shared, next_, rest);
    next_ += rest;
  }
  index_ = i;
  return {text_.data(), length_};
}

}  // namespace korven
