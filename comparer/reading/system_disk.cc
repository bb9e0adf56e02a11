/*
 * Implements Disk on POSIX file descriptors. Failures come back as return values with errno left
 * as the system call set it, and reads and writes interrupted by a signal are retried here, so
 * callers don't see EINTR.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "comparer/reading/disk.h"

namespace korven {
namespace {

FileIdentity fromStat(const struct stat& info) {
  FileIdentity identity;
  identity.exists = true;
  identity.regular = S_ISREG(info.st_mode);
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  return identity;
}

class SystemDisk final : public Disk {
 public:
  int openForReading(const char* name) override { return open(name, O_RDONLY | O_CLOEXEC); }
  // An existing file is emptied as soon as it is opened; the process's umask narrows the mode
  // 0666.
  int createForWriting(const char* name) override {
    return open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  // May return fewer bytes than asked for; 0 is the end of the file and -1 an error.
  long readSome(int handle, char* buffer, size_t size) override {
    for (;;) {
      ssize_t got = read(handle, buffer, size);
      if (got >= 0 || errno != EINTR) return static_cast<long>(got);
    }
  }
  bool writeAll(int handle, const char* data, size_t size) override {
    while (size > 0) {
      // One call may take only part of the data, so the loop moves on by what was taken: 10 bytes
      // with 4 taken leaves 6.
      ssize_t put = write(handle, data, size);
      if (put < 0 && errno == EINTR) continue;
      // A write that takes nothing counts as a failure, or the loop might never end.
      if (put <= 0) return false;
      data += put;
      size -= static_cast<size_t>(put);
    }
    return true;
  }
  bool seekTo(int handle, int64_t offset) override {
    return lseek(handle, static_cast<off_t>(offset), SEEK_SET) == offset;
  }
  // The "::" is needed, as a plain close would name this method.
  bool close(int handle) override { return ::close(handle) == 0; }
  bool remove(const char* name) override { return unlink(name) == 0; }
  FileIdentity identify(const char* name) override {
    struct stat info;
    // stat follows symbolic links, so two names that lead to one file give the same device and
    // inode.
    return stat(name, &info) == 0 ? fromStat(info) : FileIdentity{};
  }
  FileIdentity identifyHandle(int handle) override {
    struct stat info;
    return fstat(handle, &info) == 0 ? fromStat(info) : FileIdentity{};
  }
  int standardInput() override { return 0; }
  int standardOutput() override { return 1; }
  // A terminal that takes escape sequences: TERM unset or "dumb" says it takes none.
  bool isTerminal(int handle) override {
    const char* term = std::getenv("TERM");
    return isatty(handle) == 1 && term != nullptr && *term != '\0' &&
           std::strcmp(term, "dumb") != 0;
  }
};

}  // namespace

Disk& systemDisk() {
  static SystemDisk disk;
  return disk;
}

}  // namespace korven
