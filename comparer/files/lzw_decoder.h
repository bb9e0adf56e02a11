// compress's (.Z) stream decoded by our own code: libarchive finds that compression only by
// looking at the data, and then looks again into what it unpacked, so a .Z text that is itself a
// .Z stream would come out unpacked twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korven {

// The text goes here a piece at a time; false (a write that failed) stops the decoding.
class TextSink {
 public:
  virtual bool put(const char* data, size_t size) = 0;

 protected:
  ~TextSink() = default;
};

// The stream's bytes from its magic on, fed as they are read, its text put to the sink: codes of
// 9 bits growing to the header's most (at most 16), the clear code 256 when the header sets block
// mode, and the padding that compress writes to the end of a group of eight codes whenever the
// width changes or the table is cleared. The stream carries no check: damage shows only as a
// code that names no string yet, or as a header that cannot be read.
class LzwDecoder {
 public:
  explicit LzwDecoder(TextSink& sink);

  // False for a damaged stream (reason() says how) or a sink that failed (reason() is null).
  bool feed(const char* data, size_t size);
  // The stream ends: codes left in a short last group are decoded, the rest of it is padding.
  bool finish();
  // Why the stream is damaged, one line; null when the sink failed.
  const char* reason() const { return reason_; }

 private:
  static constexpr size_t kTableSize = 1 << 16;
  static constexpr size_t kOutputSize = 1 << 17;  // room for two strings of the longest

  struct Tables {
    uint16_t prefix[kTableSize];
    uint8_t suffix[kTableSize];
    uint8_t stack[kTableSize + 1];  // a string written back to front, KwKwK's byte included
    char output[kOutputSize];
  };

  bool readHeader();
  bool decodeGroup(size_t bits);
  bool take(uint32_t code);
  bool flush();
  bool damaged(const char* reason);
  bool codeOutOfRange(uint32_t code);

  TextSink& sink_;
  std::unique_ptr<Tables> tables_;
  const char* reason_ = nullptr;
  char reasonText_[64] = {};
  bool failed_ = false;
  uint8_t header_[3] = {};
  size_t headerFill_ = 0;
  uint8_t group_[16 + 2] = {};  // the current group of codes, and 2 bytes a code read may touch
  size_t groupFill_ = 0;
  bool blockMode_ = false;
  uint32_t maxBits_ = 16;
  uint32_t bits_ = 9;  // the width of a code now
  uint32_t maxCode_ = 511;
  uint32_t tableEnd_ = 0;  // the most entries the table holds: 1 << maxBits_
  uint32_t nextEntry_ = 257;
  int32_t previous_ = -1;  // the code before, -1 before the first
  uint8_t firstByte_ = 0;  // the first byte of the previous code's string
  bool groupEnds_ = false;
  size_t outputFill_ = 0;
};

}  // namespace korven
