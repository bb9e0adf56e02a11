#include "cleaner/line_reader.h"

#include <algorithm>
#include <cstring>

namespace korsweep {

namespace {
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = '\x1a';  // Ctrl-Z

char* findByte(char* from, std::size_t count, char byte) {
  return static_cast<char*>(std::memchr(from, byte, count));
}

// Closes up the carriage returns of [from, end); returns the new end.
char* closeUpCarriageReturns(char* from, char* end) {
  char* carriageReturn = findByte(from, static_cast<std::size_t>(end - from), kCarriageReturn);
  return carriageReturn ? std::remove(carriageReturn, end, kCarriageReturn) : end;
}
}  // namespace

LineReader::LineReader(Disk& disk, int handle, std::size_t bufferSize)
    : disk_(disk),
      handle_(handle),
      size_(std::max(bufferSize, kMinimumBufferSize)),
      buffer_(new char[size_]) {}

// Reads into the free end of the buffer; false when nothing came, at the end or on an error.
bool LineReader::fill() {
  if (drained_ || end_ == size_) return false;
  char* at = buffer_.get() + end_;
  ssize_t got = disk_.read(handle_, at, size_ - end_);
  if (got <= 0) {
    drained_ = true;
    failed_ = got < 0;
    if (failed_) error_ = disk_.lastError();
    return false;
  }
  auto count = static_cast<std::size_t>(got);
  if (const char* stop = findByte(at, count, kEndOfText)) {
    count = static_cast<std::size_t>(stop - at);
    drained_ = true;
  }
  noteFirstLineEnd(at, count);
  end_ += count;
  return count != 0;
}

// Every byte passes here once, as it came, before any carriage return is dropped.
void LineReader::noteFirstLineEnd(const char* from, std::size_t count) {
  if (lineEndKnown_ || count == 0) return;
  if (const void* found = std::memchr(from, kLineFeed, count)) {
    const char* lineFeed = static_cast<const char*>(found);
    char before = lineFeed == from ? lastByteRead_ : lineFeed[-1];
    lineEnd_ = before == kCarriageReturn ? LineEnd::CrLf : LineEnd::Lf;
    lineEndKnown_ = true;
    return;
  }
  lastByteRead_ = from[count - 1];
}

void LineReader::makeRoom() {
  std::memmove(buffer_.get(), buffer_.get() + position_, end_ - position_);
  end_ -= position_;
  position_ = 0;
}

bool LineReader::start() {
  while (!lineEndKnown_ && fill()) {
  }
  return !(failed_ && end_ == 0);
}

// Drops the carriage returns of the unread bytes after the first `clean` ones, which have none;
// returns how many unread bytes are left.
std::size_t LineReader::dropCarriageReturns(std::size_t clean) {
  char* end = closeUpCarriageReturns(buffer_.get() + position_ + clean, buffer_.get() + end_);
  end_ = static_cast<std::size_t>(end - buffer_.get());
  return end_ - position_;
}

// Hands out `length` bytes from the current position without their carriage returns (the first
// `clean` ones have none), and passes over them and `skip` bytes more.
std::string_view LineReader::take(std::size_t clean, std::size_t length, std::size_t skip) {
  char* from = buffer_.get() + position_;
  char* end = from + length;
  if (clean < length) end = closeUpCarriageReturns(from + clean, end);
  position_ += length + skip;
  return std::string_view(from, static_cast<std::size_t>(end - from));
}

bool LineReader::readLine(LineStart& line) {
  std::string_view skipped;
  while (readRest(skipped)) {
  }
  if (stopped_) return false;
  std::size_t clean = 0;    // bytes from the position that hold no carriage return
  std::size_t scanned = 0;  // bytes from the position known to hold no line feed
  for (;;) {
    char* from = buffer_.get() + position_;
    std::size_t available = end_ - position_;
    if (char* lineFeed = findByte(from + scanned, available - scanned, kLineFeed)) {
      line = {take(clean, static_cast<std::size_t>(lineFeed - from), 1), true};
      return true;
    }
    scanned = available;
    if (drained_) {
      // A line that a read error cut short is not handed out; at the end, a last line without
      // a line end is, unless it held nothing but carriage returns.
      if (!failed_) line = {take(clean, available, 0), true};
      stopped_ = failed_ || line.text.empty();
      return !stopped_;
    }
    if (position_ != 0) {
      makeRoom();
    } else if (end_ == size_) {
      scanned = clean = dropCarriageReturns(clean);
      if (end_ == size_) {
        // The line is longer than the buffer: its start goes out now, its rest later.
        line = {take(clean, clean, 0), false};
        inRest_ = true;
        return true;
      }
    }
    fill();
  }
}

bool LineReader::readRest(std::string_view& piece) {
  while (inRest_) {
    char* from = buffer_.get() + position_;
    std::size_t available = end_ - position_;
    if (available != 0) {
      char* lineFeed = findByte(from, available, kLineFeed);
      inRest_ = lineFeed == nullptr;
      std::size_t length = lineFeed ? static_cast<std::size_t>(lineFeed - from) : available;
      piece = take(0, length, lineFeed ? 1 : 0);
      return true;
    }
    if (drained_) {
      inRest_ = false;
      stopped_ = failed_;
      return false;
    }
    position_ = end_ = 0;
    fill();
  }
  return false;
}

}  // namespace korsweep
