#include "comparer/files/input_file.h"

#include <algorithm>
#include <cstring>

#include "comparer/files/decompressor.h"

namespace korven {

bool InputFile::open(const char* name, Opening opening) {
  bool regularOnly = opening == Opening::Index;
  close();
  reset();
  damage_.clear();
  handle_ = disk_.openForReading(name);
  readSize_ = kBufferSize;
  if (handle_ < 0) {
    errorNumber_ = disk_.lastError();
    return false;
  }
  owned_ = true;
  opened_ = FileInfo{};
  if (regularOnly && (!disk_.fstat(handle_, opened_) || !opened_.isRegular)) {
    errorNumber_ = opened_.exists ? kNotRegularFile : disk_.lastError();
    close();
    return false;
  }
  refill();
  if (error_ || (regularOnly && !uncompress())) {
    close();
    return false;
  }
  return true;
}

// A compressed index is decompressed whole into an unnamed file, and that is read from then on;
// the index stays open for the change tests, which look at it. Its first bytes tell.
bool InputFile::uncompress() {
  while (!atEnd_ && !error_ && mayBeginSignature(std::string_view(buffer_, end_))) readOn();
  if (error_) return false;
  Compression compression = compressionOf(std::string_view(buffer_, end_));
  if (compression == Compression::None) return true;
  int copy = disk_.createUnnamedTemporary();
  if (copy < 0) {
    errorNumber_ = disk_.lastError();
    return false;
  }
  source_ = handle_;
  handle_ = copy;
  DecompressionFailure failure;
  if (!decompress(disk_, compression, source_, buffer_, end_, copy, failure)) {
    errorNumber_ = failure.errorNumber != 0 ? failure.errorNumber : kDamaged;
    damage_ = failure.reason;
    return false;
  }
  FileInfo now;
  if (!disk_.fstat(source_, now) || !disk_.seek(copy, 0)) {
    errorNumber_ = disk_.lastError();
    return false;
  }
  if (now.size != opened_.size || now.modifiedNanoseconds != opened_.modifiedNanoseconds) {
    errorNumber_ = kChanged;
    return false;
  }
  reset();
  refill();
  return !error_;
}

// Reads on into the buffer, after the bytes it holds.
void InputFile::readOn() {
  ssize_t got = disk_.read(handle_, buffer_ + end_, kBufferSize - end_);
  if (got < 0) {
    error_ = true;
    errorNumber_ = disk_.lastError();
  } else if (got == 0) {
    atEnd_ = true;
  } else {
    end_ += static_cast<size_t>(got);
  }
}

void InputFile::attach(int handle) {
  close();
  handle_ = handle;
  readSize_ = 1;
  reset();
}

void InputFile::reset() {
  bufferStart_ = 0;
  cursor_ = end_ = 0;
  atEnd_ = failed_ = error_ = false;
  errorNumber_ = 0;
}

void InputFile::fail(int errorNumber) {
  if (error_) return;
  error_ = true;
  errorNumber_ = errorNumber;
}

void InputFile::close() {
  if (handle_ >= 0 && owned_) disk_.close(handle_);
  if (source_ >= 0) disk_.close(source_);
  handle_ = source_ = -1;
  owned_ = false;
}

bool InputFile::refill() {
  if (atEnd_ || error_ || handle_ < 0) return false;
  // Lines past 60 bytes on the mean mostly pass 64.
  constexpr size_t kFarMean = 60;
  if (usualLines_ != 0) {
    bool far = end_ > usualLines_ * kFarMean;
    findUsualLineSpecial_ = far ? findFarLineSpecial_ : findLineSpecial_;
    usualLines_ = 0;
  }
  bufferStart_ += static_cast<int64_t>(end_);
  cursor_ = end_ = 0;
  ssize_t got = disk_.read(handle_, buffer_, readSize_);
  if (got < 0) {
    error_ = true;
    errorNumber_ = disk_.lastError();
    return false;
  }
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  end_ = static_cast<size_t>(got);
  return true;
}

// A line that readLine() did not hand out itself: at the end of the buffer, after a failure, or
// with a carriage return or Ctrl-Z of its own. The usual line then lies in the buffer after the
// refill and ends with a line feed or CR LF: it is handed out where it stands. Any other is put
// together by assembleLine().
bool InputFile::readOtherLine(std::string_view& line) {
  line = std::string_view(buffer_, 0);  // empty, yet with a place, so it can be copied
  if (failed_) return false;
  if (cursor_ == end_ && !refill()) {
    failed_ = true;
    return false;
  }
  return takeUsualLine(line) || assembleLine(line);
}

// Carriage returns are passed over (one alone does not make a line), a line feed ends the line,
// a Ctrl-Z ends the input without being consumed. A read failure hands nothing on.
bool InputFile::assembleLine(std::string_view& line) {
  assembled_.clear();
  bool took = false;
  for (;;) {
    if (cursor_ == end_ && !refill()) break;
    const char* from = buffer_ + cursor_;
    const char* stop = findLineSpecial_(from, buffer_ + end_);
    size_t ordinary = static_cast<size_t>(stop - from);
    assembled_.append(from, ordinary);
    cursor_ += ordinary;
    if (ordinary != 0) took = true;
    if (cursor_ == end_) continue;
    if (*stop == kCtrlZ) break;
    ++cursor_;
    if (*stop == '\n') {
      took = true;
      break;
    }
  }
  if (!took || error_) {
    failed_ = true;
    return false;
  }
  line = assembled_;
  return true;
}

// Ordinary characters are copied in runs up to the next special byte: a carriage return is
// passed over (it neither counts nor makes the read a success by itself), a line feed ends the
// line, a Ctrl-Z ends the input without being consumed. When the line is full the rest,
// line end included, stays for the next read.
bool InputFile::readLine(char* out, size_t capacity, size_t* lineLength) {
  if (lineLength) *lineLength = 0;
  if (failed_) {
    out[0] = '\0';
    return false;
  }
  size_t length = 0;
  size_t room = capacity - 1;
  bool took = false;
  while (length < room) {
    if (cursor_ == end_ && !refill()) break;
    size_t available = end_ - cursor_;
    size_t span = available < room - length ? available : room - length;
    const char* from = buffer_ + cursor_;
    const char* stop = findLineSpecial_(from, from + span);
    size_t ordinary = static_cast<size_t>(stop - from);
    std::memcpy(out + length, from, ordinary);
    length += ordinary;
    cursor_ += ordinary;
    if (ordinary != 0) took = true;
    if (ordinary == span) continue;
    if (*stop == kCtrlZ) break;
    ++cursor_;
    if (*stop == '\n') {
      took = true;
      break;
    }
  }
  out[length] = '\0';
  if (lineLength) *lineLength = length;
  if (!took) failed_ = true;
  return took;
}

int InputFile::readByte() {
  if (cursor_ == end_ && !refill()) return -1;
  if (buffer_[cursor_] == kCtrlZ) return -1;
  return static_cast<unsigned char>(buffer_[cursor_++]);
}

int InputFile::peekByte() {
  if (cursor_ == end_ && !refill()) return -1;
  if (buffer_[cursor_] == kCtrlZ) return -1;
  return static_cast<unsigned char>(buffer_[cursor_]);
}

std::string_view InputFile::peekBytes(size_t most) {
  if (cursor_ == end_ && !refill()) return {};
  const char* from = buffer_ + cursor_;
  size_t count = std::min(most, end_ - cursor_);
  if (const void* stop = std::memchr(from, kCtrlZ, count)) {
    count = static_cast<size_t>(static_cast<const char*>(stop) - from);
  }
  return {from, count};
}

void InputFile::seek(int64_t position) {
  if (position >= bufferStart_ && position <= bufferStart_ + static_cast<int64_t>(end_)) {
    cursor_ = static_cast<size_t>(position - bufferStart_);
    return;
  }
  bufferStart_ = position;
  cursor_ = end_ = 0;
  atEnd_ = false;
  if (!error_ && !disk_.seek(handle_, position)) {
    error_ = true;
    errorNumber_ = disk_.lastError();
  }
}

int64_t InputFile::lineNumberAt(int64_t position) {
  seek(0);
  int64_t lineFeeds = 0;
  while (this->position() < position && (cursor_ < end_ || refill())) {
    size_t span = end_ - cursor_;
    if (static_cast<int64_t>(span) > position - this->position()) {
      span = static_cast<size_t>(position - this->position());
    }
    const char* stop = buffer_ + cursor_ + span;
    for (const char* at = buffer_ + cursor_;
         (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(stop - at))));
         ++at) {
      ++lineFeeds;
    }
    cursor_ += span;
  }
  return lineFeeds + 1;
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
