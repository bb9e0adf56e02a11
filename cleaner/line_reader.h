// Reads an index file as lines of at most 130 characters, through one large buffer.
//
// Every carriage return is dropped and a Ctrl-Z ends the input. A longer line comes back in
// pieces of 130; a line whose length is an exact multiple of 130 is followed by an empty
// line, which consumes its line end. A last line without a line end comes back like any
// other. Once a read has failed, at the end or on an error, every later read fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cleaner/disk.h"
#include "cleaner/line_end.h"

namespace korsweep {

struct LineBuffer {
  static constexpr std::size_t kCapacity = 131;  // with the terminator
  static constexpr std::size_t kMaxLength = kCapacity - 1;
  char text[kCapacity];
  std::size_t length = 0;

  std::string_view view() const { return std::string_view(text, length); }
};

class LineReader {
 public:
  // Large enough that a read costs little per byte, small enough that the read buffer and the
  // write buffer stay in the L2 cache (64 KiB measured best: 1.6x cat against 2.2x at 1 MiB).
  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 16;

  // name, when given, lets start() open the file a second time to find the first line end of
  // a first line longer than the buffer.
  LineReader(Disk& disk, int handle, std::size_t bufferSize = kDefaultBufferSize,
             std::string name = {});

  // Reads ahead to the first line end (or the end of the input, or a full buffer) so that
  // lineEnd() is known before the first line is written. False when the very first read
  // fails, which makes the file unusable. Optional: readLine() starts by itself.
  bool start();
  // CR LF unless the first line end is a bare line feed; CR LF when none was seen.
  LineEnd lineEnd() const { return lineEnd_; }

  // False at the end of the input, or after a read error.
  bool readLine(LineBuffer& line);
  // The unread bytes of the buffer as stored, carriage returns included, for a caller that takes
  // whole lines from it itself; consume() then passes over what it took. Empty when a read is
  // needed, which readLine() does.
  std::string_view buffered() const {
    return std::string_view(buffer_.get() + position_, end_ - position_);
  }
  void consume(std::size_t count) { position_ += count; }
  // A read error, as opposed to the end of the input.
  bool failed() const { return failed_; }
  // Bytes consumed so far, carriage returns included.
  std::uint64_t offset() const { return bufferOffset_ + position_; }

 private:
  bool fill(std::size_t at);
  void findLineEndBeyondBuffer();
  bool refill();
  void takeFromBuffer(LineBuffer& line, std::size_t count);

  Disk& disk_;
  int handle_;
  std::string name_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t position_ = 0;  // next unread byte
  std::size_t end_ = 0;       // end of the valid bytes
  std::uint64_t bufferOffset_ = 0;
  bool drained_ = false;  // nothing more will come from the disk
  bool failed_ = false;
  bool stopped_ = false;  // a read has failed: sticky
  LineEnd lineEnd_ = LineEnd::CrLf;
};

}  // namespace korsweep
