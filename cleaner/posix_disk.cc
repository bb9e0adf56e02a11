/*
 * Carries out file operations by name or descriptor with direct POSIX calls. The methods keep no
 * state between calls: a handle is the plain file descriptor, which the caller gets from an open
 * method, passes to the others and must close. A failure comes back as -1 or false with its reason
 * left in errno, so a caller must read errno before its next call.
 */
#include "cleaner/posix_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korsweep {

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

FileInfo describe(const struct stat& status) {
  FileInfo info;
  info.isRegular = S_ISREG(status.st_mode);
  info.isDirectory = S_ISDIR(status.st_mode);
  info.device = status.st_dev;
  info.inode = status.st_ino;
  // Keeps the set-user-ID, set-group-ID and sticky bits with the permissions and drops the file
  // type: 0100644 becomes 0644.
  info.permissions = status.st_mode & 07777;
  return info;
}

int openRetrying(const std::string& name, int flags) {
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The error comes in as an argument, so it is read before close can overwrite errno.
int refuse(int fd, int error) {
  ::close(fd);
  errno = error;
  return -1;
}

}  // namespace

int PosixDisk::openForReading(const std::string& name) {
  return openRetrying(name, O_RDONLY);
}

int PosixDisk::createForWriting(const std::string& name) {
  return openRetrying(name, O_WRONLY | O_CREAT | O_TRUNC);
}

// O_NONBLOCK keeps the open from waiting on a FIFO without a reader; O_NOFOLLOW makes it fail when
// the last component is a link.
int PosixDisk::createRegularFile(const std::string& name) {
  // No O_TRUNC: whatever stands there is emptied only once it has proved a regular file.
  int fd = openRetrying(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat status;
  if (::fstat(fd, &status) != 0) return refuse(fd, errno);
  if (!S_ISREG(status.st_mode)) return refuse(fd, EINVAL);
  if (::ftruncate(fd, 0) != 0) return refuse(fd, errno);
  // Later writes should block as usual, so the flag that served the open is taken off again.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return refuse(fd, errno);
  return fd;
}

ssize_t PosixDisk::read(int handle, char* buffer, std::size_t size) {
  ssize_t got;
  do {
    got = ::read(handle, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

ssize_t PosixDisk::write(int handle, const char* data, std::size_t size) {
  ssize_t put;
  do {
    put = ::write(handle, data, size);
  } while (put < 0 && errno == EINTR);
  // Taking nothing counts as a failure, or a caller looping over the rest could spin; size must
  // therefore not be 0.
  if (put == 0) {
    errno = EIO;
    return -1;
  }
  return put;
}

// Not retried on EINTR: on Linux the descriptor is gone either way.
bool PosixDisk::close(int handle) {
  return ::close(handle) == 0;
}

bool PosixDisk::rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixDisk::unlink(const std::string& name) {
  return ::unlink(name.c_str()) == 0;
}

bool PosixDisk::stat(const std::string& name, bool followLinks, FileInfo& info) {
  struct stat status;
  int result = followLinks ? ::stat(name.c_str(), &status) : ::lstat(name.c_str(), &status);
  // On failure info keeps what it held before.
  if (result != 0) return false;
  info = describe(status);
  return true;
}

bool PosixDisk::fstat(int handle, FileInfo& info) {
  struct stat status;
  if (::fstat(handle, &status) != 0) return false;
  info = describe(status);
  return true;
}

bool PosixDisk::chmod(int handle, unsigned permissions) {
  return ::fchmod(handle, static_cast<mode_t>(permissions)) == 0;
}

// TERM unset or "dumb" says the terminal takes no escape sequences.
bool PosixDisk::isTerminal(int handle) {
  const char* term = std::getenv("TERM");
  return ::isatty(handle) == 1 && term != nullptr && *term != '\0' &&
         std::strcmp(term, "dumb") != 0;
}

}  // namespace korsweep
