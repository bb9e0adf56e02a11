#include "comparer/files/output_file.h"

#include <cstring>

namespace korven {

bool OutputFile::create(const char* name) {
  close();
  handle_ = disk_.openForWriting(name);
  if (handle_ < 0) return false;
  owned_ = true;
  failed_ = false;
  return true;
}

int OutputFile::open(const OutputTarget& target) {
  close();
  failed_ = false;
  errorNumber_ = 0;
  if (target.direct) return create(target.name.c_str()) ? 0 : disk_.lastError();
  const FileInfo& existing = target.existing;
  if (existing.exists && !disk_.canWrite(target.finalFile)) return disk_.lastError();
  std::string name;
  handle_ = disk_.createTemporary(target.directory, target.lastComponent + ".",
                                  existing.exists ? 0600 : 0666, name);
  if (handle_ < 0) return disk_.lastError();
  owned_ = true;
  temporary_ = name;
  finalFile_ = target.finalFile;
  directory_ = target.directory;
  if (existing.exists) {
    if (int error = keepOwnerAndMode(existing)) {
      abandon();
      return error;
    }
  }
  return 0;
}

// The owner and group are kept where the process may set them, the group alone when only that
// is allowed; a set-ID bit only with the owner or group it goes with.
int OutputFile::keepOwnerAndMode(const FileInfo& existing) {
  bool ownerKept = disk_.setOwner(handle_, existing.owner, existing.group);
  bool groupKept = ownerKept;
  if (!ownerKept) {
    groupKept = disk_.setOwner(handle_, static_cast<uid_t>(-1), existing.group);
    FileInfo made;
    if (!disk_.fstat(handle_, made)) return disk_.lastError();
    ownerKept = made.owner == existing.owner;
    groupKept = groupKept || made.group == existing.group;
  }
  unsigned mode = existing.mode;
  if (!ownerKept) mode &= ~04000u;
  if (!groupKept) mode &= ~02000u;
  return disk_.setMode(handle_, mode) ? 0 : disk_.lastError();
}

bool OutputFile::commit() {
  if (failed_) return false;
  if (temporary_.empty()) return true;
  if (!disk_.rename(temporary_, finalFile_)) {
    fail();
    return false;
  }
  temporary_.clear();
  // The rename has happened: a directory that cannot be synced changes nothing of that.
  disk_.syncDirectory(directory_);
  return true;
}

void OutputFile::abandon() {
  // A direct output is closed as it stands: it cannot be taken back.
  closeHandle(temporary_.empty());
  if (temporary_.empty()) return;
  disk_.unlink(temporary_);
  temporary_.clear();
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

void OutputFile::writeOther(std::string_view text) {
  if (masking_) return writeMasked(text);
  writeControl(text);
}

void OutputFile::writeControl(std::string_view text) {
  if (handle_ < 0) return;
  if (text.size() > kBufferSize - used_) {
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
  if (!failed_) errorNumber_ = disk_.lastError();
  failed_ = true;
}

bool OutputFile::flush() {
  if (handle_ >= 0 && used_ > 0) writeAll(buffer_, used_);
  used_ = 0;
  return !failed_;
}

bool OutputFile::close() {
  closeHandle(true);
  return !failed_;
}

void OutputFile::closeHandle(bool keep) {
  if (handle_ >= 0) {
    if (keep) {
      flush();
      if (owned_ && !temporary_.empty() && !failed_ && !disk_.sync(handle_)) fail();
    }
    used_ = 0;
    if (owned_ && !disk_.close(handle_) && keep) fail();
  }
  handle_ = -1;
  owned_ = false;
  discarding_ = false;
}

}  // namespace korven
