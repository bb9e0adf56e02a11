/*
 * Reads text through one buffer: bufferStart_ is the file position of its first byte, cursor_ the
 * next byte to take and end_ the number of bytes held. Lines and single bytes both come from it,
 * and refill() runs once cursor_ meets end_. A Ctrl-Z ends the text and is not consumed, so the
 * next read stops there again.
 */
#include "comparer/reading/input_file.h"

namespace korven {

bool InputFile::open(const char* name) {
  close();
  handle_ = disk_.openForReading(name);
  if (handle_ < 0) return false;
  owned_ = true;
  reset();
  // Reading at once makes a read error fail the open; an empty file sets atEnd_ instead and opens.
  refill();
  if (error_) {
    close();
    return false;
  }
  return true;
}

// owned_ stays false after close(), so the handle remains the caller's to close.
void InputFile::attach(int handle) {
  close();
  handle_ = handle;
  reset();
}

void InputFile::reset() {
  bufferStart_ = 0;
  cursor_ = end_ = 0;
  atEnd_ = failed_ = error_ = false;
}

void InputFile::close() {
  if (handle_ >= 0 && owned_) disk_.close(handle_);
  handle_ = -1;
  owned_ = false;
}

bool InputFile::refill() {
  if (atEnd_ || error_ || handle_ < 0) return false;
  bufferStart_ += static_cast<int64_t>(end_);
  cursor_ = end_ = 0;
  long got = disk_.readSome(handle_, buffer_, kBufferSize);
  if (got < 0) {
    error_ = true;
    return false;
  }
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  end_ = static_cast<size_t>(got);
  return true;
}

// A line longer than capacity - 1 comes in pieces over several calls. A blank line counts as read,
// as its newline sets took.
bool InputFile::readLine(char* out, size_t capacity) {
  if (failed_) return false;
  size_t length = 0;
  bool took = false;
  while (length + 1 < capacity) {
    if (cursor_ == end_ && !refill()) break;
    char c = buffer_[cursor_];
    if (c == kCtrlZ) break;
    ++cursor_;
    if (c == '\r') continue;
    took = true;
    if (c == '\n') break;
    out[length++] = c;
  }
  out[length] = '\0';
  if (!took) failed_ = true;
  return took;
}

int InputFile::readByte() {
  if (cursor_ == end_ && !refill()) return -1;
  if (buffer_[cursor_] == kCtrlZ) return -1;
  return static_cast<unsigned char>(buffer_[cursor_++]);
}

void InputFile::seek(int64_t position) {
  if (position >= bufferStart_ && position <= bufferStart_ + static_cast<int64_t>(end_)) {
    cursor_ = static_cast<size_t>(position - bufferStart_);
    return;
  }
  bufferStart_ = position;
  cursor_ = end_ = 0;
  atEnd_ = false;
  if (!disk_.seekTo(handle_, position)) error_ = true;
}

bool InputFile::firstLineEndIsBare() {
  int64_t kept = position();
  seek(0);
  int previous = -1;
  bool bare = false;
  for (int c; (c = readByte()) >= 0; previous = c) {
    if (c == '\n') {
      bare = previous != '\r';
      break;
    }
  }
  seek(kept);
  return bare;
}

}  // namespace korven
