/*
 * Buffers output for one handle at a time, which is either created here and closed here, or
 * attached and left open. Text collects in buffer_ and goes to the disk when room runs out, at
 * flush or at close. A failure sticks: later bytes are dropped, and flush and close report it
 * until a new target is set. Without a handle, as after discard, writes do nothing.
 */
#include "comparer/reading/output_file.h"

#include <cstring>

namespace korven {

bool OutputFile::create(const char* name) {
  close();
  handle_ = disk_.openForWriting(name);
  if (handle_ < 0) return false;
  owned_ = true;
  failed_ = false;
  FileInfo info;
  regular_ = disk_.fstat(handle_, info) && info.isRegular;
  return true;
}

void OutputFile::attach(int handle) {
  close();
  handle_ = handle;
  owned_ = false;
  failed_ = false;
}

void OutputFile::discard() {
  close();
  discarding_ = true;
  failed_ = false;
}

void OutputFile::write(std::string_view text) {
  if (masking_) return writeMasked(text);
  writeControl(text);
}

void OutputFile::writeControl(std::string_view text) {
  if (handle_ < 0) return;
  if (text.size() > kBufferSize - used_) {
    // What is already held must go out first, or a large text written directly would overtake it.
    flush();
    if (text.size() > kBufferSize) {
      writeAll(text.data(), text.size());
      return;
    }
  }
  std::memcpy(buffer_ + used_, text.data(), text.size());
  used_ += text.size();
}

void OutputFile::writeMasked(std::string_view text) {
  for (char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
    // masked as well.
    bool control = (static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7f;
    write(control ? '?' : c);
  }
}

void OutputFile::writeAhead(std::string_view text) {
  if (handle_ < 0) return;
  if (text.size() > kBufferSize - used_) flush();
  if (text.size() > kBufferSize - used_) {
    writeAll(text.data(), text.size());
    return;
  }
  // The ranges can overlap, hence memmove: with 10 bytes held and 4 to put ahead, bytes 0 to 9
  // move to 4 to 13.
  std::memmove(buffer_ + text.size(), buffer_, used_);
  std::memcpy(buffer_, text.data(), text.size());
  used_ += text.size();
}

void OutputFile::write(char c) {
  if (handle_ < 0) return;
  if (used_ == kBufferSize) flush();
  buffer_[used_++] = c;
}

void OutputFile::writeNumber(uint64_t number) {
  // The largest uint64_t has 20 digits. They are filled in from the end, so 407 is stored as 7, 0,
  // 4 and reads forwards.
  char digits[20];
  size_t count = 0;
  do {
    digits[sizeof digits - ++count] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  write(std::string_view(digits + sizeof digits - count, count));
}

void OutputFile::writeAll(const char* data, size_t size) {
  if (failed_) return;
  while (size > 0) {
    ssize_t put = disk_.write(handle_, data, size);
    if (put < 0) {
      fail();
      return;
    }
    data += put;
    size -= static_cast<size_t>(put);
  }
}

void OutputFile::fail() {
  // Only the first failure sets the error number, so later ones do not hide the cause.
  if (!failed_) errorNumber_ = disk_.lastError();
  failed_ = true;
}

bool OutputFile::flush() {
  if (handle_ >= 0 && used_ > 0) writeAll(buffer_, used_);
  used_ = 0;
  return !failed_;
}

bool OutputFile::close() {
  if (handle_ >= 0) {
    flush();
    if (owned_ && !disk_.close(handle_)) fail();
  }
  handle_ = -1;
  owned_ = false;
  discarding_ = false;
  return !failed_;
}

}  // namespace korven
