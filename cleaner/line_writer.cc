/*
 * Collects text in one fixed buffer that goes to the disk when the next piece does not fit, or on
 * flush() or close(). Disk writes share one loop, which stops for good at the first failure.
 */
#include "cleaner/line_writer.h"

#include <algorithm>
#include <cstring>

namespace korsweep {

LineWriter::LineWriter(Disk& disk, int handle, LineEnd lineEnd, std::size_t bufferSize)
    : disk_(disk),
      handle_(handle),
      size_(std::max<std::size_t>(bufferSize, 1)),
      buffer_(new char[size_]) {
  setLineEnd(lineEnd);
}

void LineWriter::setLineEnd(LineEnd lineEnd) {
  lineEnd_ = lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
}

void LineWriter::writeThrough(const char* data, std::size_t size) {
  while (size != 0 && !failed_) {
    ssize_t put = disk_.write(handle_, data, size);
    if (put <= 0) {
      failed_ = true;
      error_ = disk_.lastError();
      return;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void LineWriter::write(std::string_view text) {
  if (failed_) return;
  // With "sec" in a 4-byte buffer, "ond" does not fit: "sec" is flushed first to keep the order,
  // then "ond" (3 >= 2) goes straight out.
  if (text.size() > size_ - used_) {
    if (!flush()) return;
    if (text.size() >= size_ / 2) {
      writeThrough(text.data(), text.size());
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

void LineWriter::endLine() {
  write(lineEnd_);
}

bool LineWriter::flush() {
  writeThrough(buffer_.get(), used_);
  used_ = 0;
  return !failed_;
}

bool LineWriter::close() {
  bool flushed = flush();
  return disk_.close(handle_) && flushed;
}

}  // namespace korsweep
