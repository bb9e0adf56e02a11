#include "cleaner/line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korsweep {

namespace {
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kEndOfText = '\x1a';  // Ctrl-Z
}  // namespace

LineReader::LineReader(Disk& disk, int handle, std::size_t bufferSize, std::string name)
    : disk_(disk),
      handle_(handle),
      name_(std::move(name)),
      size_(std::max<std::size_t>(bufferSize, 1)),
      buffer_(new char[size_]) {}

// Reads into the buffer from `at` on; false at the end or on an error.
bool LineReader::fill(std::size_t at) {
  if (drained_) return false;
  ssize_t got = disk_.read(handle_, buffer_.get() + at, size_ - at);
  if (got <= 0) {
    drained_ = true;
    failed_ = got < 0;
    return false;
  }
  std::size_t count = static_cast<std::size_t>(got);
  if (const void* stop = std::memchr(buffer_.get() + at, kEndOfText, count)) {
    count = static_cast<std::size_t>(static_cast<const char*>(stop) - (buffer_.get() + at));
    drained_ = true;
  }
  end_ = at + count;
  return count != 0;
}

bool LineReader::start() {
  if (!fill(0)) return !failed_;
  const char* lineFeed;
  while (!(lineFeed = static_cast<const char*>(std::memchr(buffer_.get(), kLineFeed, end_)))) {
    if (drained_) return true;  // no line feed before the end or a Ctrl-Z: CR LF
    if (end_ == size_) {
      findLineEndBeyondBuffer();
      return true;
    }
    if (!fill(end_)) return true;
  }
  bool bare = lineFeed == buffer_.get() || lineFeed[-1] != kCarriageReturn;
  lineEnd_ = bare ? LineEnd::Lf : LineEnd::CrLf;
  return true;
}

// The first line fills the buffer: a second handle reads on to the first line feed (or Ctrl-Z,
// or the end), through a small buffer of its own, while this one keeps its place. Without a
// name the style stays CR LF; when the second reading fails, that is a read error of the file,
// so that no output is taken for good with line ends that were never found out.
void LineReader::findLineEndBeyondBuffer() {
  if (name_.empty()) return;
  int handle = disk_.openForReading(name_);
  if (handle < 0) {
    drained_ = failed_ = true;
    return;
  }
  char block[4096];
  char previous = 0;
  for (;;) {
    ssize_t got = disk_.read(handle, block, sizeof block);
    if (got < 0) drained_ = failed_ = true;
    if (got <= 0) break;
    std::size_t count = static_cast<std::size_t>(got);
    const char* stop = static_cast<const char*>(std::memchr(block, kEndOfText, count));
    if (stop) count = static_cast<std::size_t>(stop - block);
    if (const void* found = std::memchr(block, kLineFeed, count)) {
      const char* lineFeed = static_cast<const char*>(found);
      char before = lineFeed == block ? previous : lineFeed[-1];
      lineEnd_ = before == kCarriageReturn ? LineEnd::CrLf : LineEnd::Lf;
      break;
    }
    if (stop || count == 0) break;
    previous = block[count - 1];
  }
  disk_.close(handle);
}

bool LineReader::refill() {
  bufferOffset_ += end_;
  position_ = end_ = 0;
  return fill(0);
}

// Appends up to `count` bytes from the buffer, without their carriage returns.
void LineReader::takeFromBuffer(LineBuffer& line, std::size_t count) {
  char* to = line.text + line.length;
  std::memcpy(to, buffer_.get() + position_, count);
  position_ += count;
  char* end = to + count;
  char* carriageReturn = static_cast<char*>(std::memchr(to, kCarriageReturn, count));
  if (carriageReturn) end = std::remove(carriageReturn, end, kCarriageReturn);
  line.length = static_cast<std::size_t>(end - line.text);
}

bool LineReader::readLine(LineBuffer& line) {
  line.length = 0;
  if (stopped_) return false;
  for (;;) {
    if (position_ == end_ && !refill()) {
      stopped_ = line.length == 0;
      return !stopped_;
    }
    const char* from = buffer_.get() + position_;
    std::size_t available = end_ - position_;
    const char* lineFeed = static_cast<const char*>(std::memchr(from, kLineFeed, available));
    std::size_t span = lineFeed ? static_cast<std::size_t>(lineFeed - from) : available;
    takeFromBuffer(line, std::min(span, LineBuffer::kMaxLength - line.length));
    // A full buffer leaves the line end for the next read, which then returns an empty line.
    if (line.length == LineBuffer::kMaxLength) return true;
    if (lineFeed && buffer_.get() + position_ == lineFeed) {
      ++position_;  // the line end is consumed and dropped
      return true;
    }
  }
}

}  // namespace korsweep
