// Reads an index file line by line, each line whole whatever its length, through one buffer of
// a fixed size.
//
// Every carriage return is dropped and a Ctrl-Z ends the input. A line that fits in the buffer
// comes back in one piece. A longer one comes back as its start (as much of it as the buffer
// holds, never less than kStartLength characters) and then its rest, piece by piece, so memory
// stays the same whatever the lengths of the lines. A last line without a line end comes back
// like any other. A read error is never taken for a line end: a line it cuts short before its
// start is complete is not handed out, and failed() says so before anything more is read. Once a
// read has failed, at the end or on an error, every later read fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "cleaner/disk.h"
#include "cleaner/line_end.h"

namespace korsweep {

// The rules that tell directives and markers look at no more of a line than this.
inline constexpr std::size_t kRuleLength = 130;
// What the rules may look at: a prefix of 8 and then kRuleLength characters.
inline constexpr std::size_t kStartLength = kRuleLength + 8;

// The start of a line, or all of it.
struct LineStart {
  std::string_view text;
  bool whole = true;  // false: readRest() hands out the rest
};

class LineReader {
 public:
  // Large enough that a read costs little per byte, small enough that the read buffer and the
  // write buffer stay in the L2 cache (64 KiB measured best: 1.6x cat against 2.2x at 1 MiB).
  static constexpr std::size_t kDefaultBufferSize = std::size_t{1} << 16;
  // A smaller size asked for is raised to this, so that a line's start always fits.
  static constexpr std::size_t kMinimumBufferSize = kStartLength;

  LineReader(Disk& disk, int handle, std::size_t bufferSize = kDefaultBufferSize);

  // Reads ahead to the first line end, or the end of the input, or as far as the buffer holds,
  // so that lineEnd() is known before a line is written whenever the first line fits in the
  // buffer. False when the very first read fails, which makes the file unusable. Optional:
  // readLine() starts by itself.
  bool start();
  // CR LF unless the first line end is a bare line feed; CR LF when none was seen. A first line
  // longer than the buffer sets it once its line end has been read.
  LineEnd lineEnd() const { return lineEnd_; }

  // The next line, without its line end and carriage returns, or its start; it stays valid until
  // the next call. False at the end of the input, or after a read error.
  bool readLine(LineStart& line);
  // The next piece of the rest of a line that readLine() handed out in part, up to its line end,
  // which is consumed. False once the line is done, or on a read error.
  bool readRest(std::string_view& piece);

  // The unread bytes of the buffer as stored, carriage returns included, for a caller that takes
  // whole lines from it itself; consume() then passes over what it took. Empty when a read is
  // needed, which readLine() does, and while a line's rest is due.
  std::string_view buffered() const {
    if (inRest_) return {};
    return std::string_view(buffer_.get() + position_, end_ - position_);
  }
  void consume(std::size_t count) { position_ += count; }
  // A read error, as opposed to the end of the input.
  bool failed() const { return failed_; }
  // The error number of that read error, 0 before one.
  int error() const { return error_; }

 private:
  bool fill();
  void makeRoom();
  void noteFirstLineEnd(const char* from, std::size_t count);
  std::size_t dropCarriageReturns(std::size_t clean);
  std::string_view take(std::size_t clean, std::size_t length, std::size_t skip);

  Disk& disk_;
  int handle_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t position_ = 0;  // next unread byte
  std::size_t end_ = 0;       // end of the valid bytes
  bool drained_ = false;      // nothing more will come from the disk
  bool failed_ = false;
  int error_ = 0;
  bool stopped_ = false;  // a read has failed: sticky
  bool inRest_ = false;   // the rest of a line is due
  bool lineEndKnown_ = false;
  char lastByteRead_ = 0;  // the last byte of the previous read, as it came
  LineEnd lineEnd_ = LineEnd::CrLf;
};

}  // namespace korsweep
