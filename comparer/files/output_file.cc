#include "comparer/files/output_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "comparer/files/terminal_text.h"

namespace korven {

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kUserAttributes[] = "user.";
constexpr size_t kTemporarySuffix = 7;  // "." and six letters and digits

}  // namespace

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
  if (target.descriptor >= 0) {
    attach(target.descriptor);
    return 0;
  }
  if (target.direct) return create(target.name.c_str()) ? 0 : disk_.lastError();
  const FileInfo& existing = target.existing;
  if (existing.exists && !disk_.canWrite(target.finalFile)) return disk_.lastError();
  // A final name too long to take the suffix lends its first bytes.
  std::string prefix = target.lastComponent;
  size_t most = disk_.nameMax(target.directory);
  if (most > kTemporarySuffix && prefix.size() > most - kTemporarySuffix) {
    prefix.resize(most - kTemporarySuffix);
  }
  std::string name;
  handle_ =
      disk_.createTemporary(target.directory, prefix + ".", existing.exists ? 0600 : 0666, name);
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

// The access ACL becomes exactly the replaced file's, none when it had none (so that what the
// directory's default gave the new file goes), and its user attributes are copied as far as
// they can be. A file never grants more than the one it replaces: an ACL that cannot be had
// or set is the output's failure.
int OutputFile::keepAccessRights(const std::string& replaced) {
  std::string value;
  bool kept = disk_.getAttribute(replaced, kAccessAcl, value)
                  ? disk_.setAttribute(handle_, kAccessAcl, value)
                  : disk_.lastError() == ENODATA && disk_.removeAttribute(handle_, kAccessAcl);
  if (!kept) return disk_.lastError();
  std::string names;
  if (!disk_.listAttributes(replaced, names)) return 0;
  for (size_t at = 0; at < names.size();) {
    size_t end = names.find('\0', at);
    if (end == std::string::npos) end = names.size();
    std::string attribute = names.substr(at, end - at);
    at = end + 1;
    if (attribute.starts_with(kUserAttributes) && disk_.getAttribute(replaced, attribute, value)) {
      disk_.setAttribute(handle_, attribute, value);
    }
  }
  return 0;
}

// The owner and group are kept where the process may set them, the group alone when only that
// is allowed; a set-ID bit only with the owner or group it goes with.
int OutputFile::keepOwnerAndMode(const FileInfo& existing) {
  if (int error = keepAccessRights(finalFile_)) return error;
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

void OutputFile::shareWith(OutputFile& other) {
  close();
  shared_ = &other;
  failed_ = false;
}

void OutputFile::discard() {
  close();
  discarding_ = true;
  failed_ = false;
}

void OutputFile::writeOther(std::string_view text) {
  if (shared_ != nullptr) return shared_->writeControl(text);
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
  const char* end = text.data() + text.size();
  for (const char* at = text.data(); at < end;) {
    size_t length = characterLength(at, end);
    if (*at != '\n' && isControlCharacter(at, length)) {
      write('?');
    } else {
      for (size_t i = 0; i < length; ++i) write(at[i]);
    }
    at += length;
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
  if (shared_ != nullptr) return shared_->writeControl(std::string_view(&c, 1));
  if (handle_ < 0) return;
  if (used_ == kBufferSize) flush();
  buffer_[used_++] = c;
}

void OutputFile::writeNumber(uint64_t number) {
  char digits[20];
  char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  write(std::string_view(digits, static_cast<size_t>(end - digits)));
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
  if (shared_ != nullptr && !shared_->flush() && !failed_) {
    failed_ = true;
    errorNumber_ = shared_->errorNumber();
  }
  if (handle_ >= 0 && used_ > 0) writeAll(buffer_, used_);
  used_ = 0;
  return !failed_;
}

bool OutputFile::close() {
  closeHandle(true);
  return !failed_;
}

void OutputFile::closeHandle(bool keep) {
  if (shared_ != nullptr && keep) flush();
  shared_ = nullptr;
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
