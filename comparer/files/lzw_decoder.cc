#include "comparer/files/lzw_decoder.h"

#include <cstdio>
#include <cstring>

namespace korven {

namespace {

constexpr uint32_t kFirstBits = 9;
constexpr uint32_t kMostBits = 16;
constexpr uint32_t kClear = 256;
constexpr uint8_t kMaxBitsMask = 0x1f;
constexpr uint8_t kReservedFlags = 0x60;
constexpr uint8_t kBlockMode = 0x80;

}  // namespace

// Zeroed: a hostile stream may name an entry that was never made.
LzwDecoder::LzwDecoder(TextSink& sink) : sink_(sink), tables_(new Tables()) {}

bool LzwDecoder::damaged(const char* reason) {
  failed_ = true;
  reason_ = reason;
  return false;
}

bool LzwDecoder::codeOutOfRange(uint32_t code) {
  std::snprintf(reasonText_, sizeof reasonText_, "damaged compressed data: code %u out of range",
                static_cast<unsigned>(code));
  return damaged(reasonText_);
}

bool LzwDecoder::readHeader() {
  if (header_[0] != 0x1f || header_[1] != 0x9d) return damaged("not a compress (.Z) stream");
  uint8_t flags = header_[2];
  if ((flags & kReservedFlags) != 0) return damaged("unknown flags in the compress (.Z) header");
  maxBits_ = flags & kMaxBitsMask;
  if (maxBits_ < kFirstBits || maxBits_ > kMostBits) {
    std::snprintf(reasonText_, sizeof reasonText_,
                  "compressed with %u-bit codes: only 9 to 16 bits are read",
                  static_cast<unsigned>(maxBits_));
    return damaged(reasonText_);
  }
  blockMode_ = (flags & kBlockMode) != 0;
  tableEnd_ = uint32_t{1} << maxBits_;
  nextEntry_ = blockMode_ ? kClear + 1 : kClear;
  return true;
}

bool LzwDecoder::flush() {
  if (outputFill_ != 0 && !sink_.put(tables_->output, outputFill_)) {
    failed_ = true;
    return false;
  }
  outputFill_ = 0;
  return true;
}

// One code: its string written out, the table grown by the previous string and this one's first
// byte. The decoder's table is one entry behind the compressor's, so a code may name the entry
// about to be made (the string before, and its own first byte again).
bool LzwDecoder::take(uint32_t code) {
  Tables& t = *tables_;
  if (previous_ < 0) {
    if (code >= kClear) return codeOutOfRange(code);
    if (outputFill_ == kOutputSize && !flush()) return false;
    t.output[outputFill_++] = static_cast<char>(code);
    previous_ = static_cast<int32_t>(code);
    firstByte_ = static_cast<uint8_t>(code);
    return true;
  }
  if (code == kClear && blockMode_) {
    // compress's own decoder leaves the previous code as it was: the code after a clear makes
    // a placeholder entry 256 that no code can name, and the entries after it line up again.
    nextEntry_ = kClear;
    bits_ = kFirstBits;
    maxCode_ = (uint32_t{1} << bits_) - 1;
    groupEnds_ = true;
    return true;
  }
  uint32_t current = code;
  uint8_t* const top = t.stack + sizeof t.stack;
  uint8_t* at = top;
  if (code >= nextEntry_) {
    if (code > nextEntry_) return codeOutOfRange(code);
    *--at = firstByte_;
    code = static_cast<uint32_t>(previous_);
  }
  while (code >= kClear) {
    // Each entry's prefix is an older entry, so this ends; the bound keeps a table that a
    // hostile stream made from running past the stack all the same.
    if (at == t.stack + 1) return damaged("damaged compressed data");
    *--at = t.suffix[code];
    code = t.prefix[code];
  }
  firstByte_ = static_cast<uint8_t>(code);
  *--at = firstByte_;
  size_t length = static_cast<size_t>(top - at);
  if (kOutputSize - outputFill_ < length && !flush()) return false;
  std::memcpy(t.output + outputFill_, at, length);
  outputFill_ += length;
  if (nextEntry_ < tableEnd_) {
    t.prefix[nextEntry_] = static_cast<uint16_t>(previous_);
    t.suffix[nextEntry_] = firstByte_;
    ++nextEntry_;
  }
  previous_ = static_cast<int32_t>(current);
  if (nextEntry_ > maxCode_) {
    ++bits_;
    maxCode_ = bits_ == maxBits_ ? tableEnd_ : (uint32_t{1} << bits_) - 1;
    groupEnds_ = true;
  }
  return true;
}

// The codes of the group in its first `bits` bits, low bits first; a new width or a clear ends
// the group there, and its remaining bytes are padding.
bool LzwDecoder::decodeGroup(size_t bits) {
  const uint32_t mask = (uint32_t{1} << bits_) - 1;
  groupEnds_ = false;
  for (size_t at = 0; at + bits_ <= bits && !groupEnds_; at += bits_) {
    const uint8_t* p = group_ + at / 8;
    uint32_t word = p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
    if (!take((word >> (at % 8)) & mask)) return false;
  }
  groupFill_ = 0;
  return true;
}

bool LzwDecoder::feed(const char* data, size_t size) {
  if (failed_) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data);
  const uint8_t* const end = bytes + size;
  while (headerFill_ < sizeof header_ && bytes != end) {
    header_[headerFill_++] = *bytes++;
    if (headerFill_ == sizeof header_ && !readHeader()) return false;
  }
  while (bytes != end) {
    size_t room = bits_ - groupFill_;
    size_t taken =
        static_cast<size_t>(end - bytes) < room ? static_cast<size_t>(end - bytes) : room;
    std::memcpy(group_ + groupFill_, bytes, taken);
    groupFill_ += taken;
    bytes += taken;
    if (groupFill_ == bits_ && !decodeGroup(groupFill_ * 8)) return false;
  }
  return flush();
}

bool LzwDecoder::finish() {
  if (failed_) return false;
  if (headerFill_ < sizeof header_) {
    return damaged(headerFill_ >= 2 && header_[0] == 0x1f && header_[1] == 0x9d
                       ? "compress (.Z) header cut short"
                       : "not a compress (.Z) stream");
  }
  // Bits left in the last bytes that make no whole code are padding.
  return decodeGroup(groupFill_ * 8) && flush();
}

}  // namespace korven
