/*
 * Performs a run's file work through system calls: temporary files, replacement by rename,
 * flushing, and copying of owner, mode and extended attributes. Failures that are recorded pass
 * through failed(), which copies errno into error_ before later cleanup can change it; a success
 * leaves the earlier record alone. createTemporary enters a name in the signal table before the
 * file exists, and rename and unlink take it out again. All three hold the signals meanwhile, so
 * that the table and the disk agree when a signal ends the run.
 */
#include "cleaner/system_disk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "cleaner/run_surroundings.h"

namespace korsweep {

namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask
constexpr int kNameAttempts = 100;

FileInfo describe(const struct stat& status) {
  FileInfo info;
  info.exists = true;
  info.isRegular = S_ISREG(status.st_mode);
  info.isDirectory = S_ISDIR(status.st_mode);
  info.isLink = S_ISLNK(status.st_mode);
  info.device = status.st_dev;
  info.inode = status.st_ino;
  info.size = static_cast<std::uint64_t>(status.st_size);
  // Widened to 64 bits before the multiplication, which would overflow 32 bits; 2 seconds and 5
  // nanoseconds give 2000000005.
  info.modifiedNanoseconds =
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  info.mode = status.st_mode & 07777;
  info.owner = status.st_uid;
  info.group = status.st_gid;
  return info;
}

int openRetrying(const std::string& name, int flags, mode_t mode = kNewFileMode) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor out of programs started by exec, and O_NOCTTY keeps a
    // terminal opened by name from becoming the controlling one.
    fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Six letters and digits; random enough that another run never picks the same name at once,
// and exclusive creation takes care of the rest. Without the system's random bytes they come
// from the sequence mix, which each call moves on.
std::string randomLetters(std::uint64_t& mix) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  // GRND_NONBLOCK makes the call fail rather than wait while the system's random source is not
  // ready; a short or failed result has all six bytes made below.
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    for (unsigned char& byte : bytes) {
      mix = mix * 6364136223846793005u + 1442695040888963407u;
      // The top byte is taken because the low bits of such a sequence repeat after few steps.
      byte = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string letters;
  // Byte 200 gives 200 % 62 = 14, the letter O. As 256 is no multiple of 62, A to H come up
  // slightly more often, which does no harm here.
  for (unsigned char byte : bytes) letters += kAlphabet[byte % 62];
  return letters;
}

}  // namespace

// The process number sets apart runs started within the same second, and the time sets apart runs
// that get the same number later.
SystemDisk::SystemDisk()
    : nameMix_(static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15u ^
               static_cast<std::uint64_t>(time(nullptr))) {}

// Call it straight after the failing call. In a return statement it runs before local destructors,
// so releasing held signals cannot disturb the errno it saves.
template <typename T>
T SystemDisk::failed(T result) {
  error_ = errno;
  return result;
}

int SystemDisk::openForReading(const std::string& name) {
  int fd = openRetrying(name, O_RDONLY);
  return fd >= 0 ? fd : failed(-1);
}

int SystemDisk::openForWriting(const std::string& name) {
  int fd = openRetrying(name, O_WRONLY | O_CREAT | O_TRUNC);
  return fd >= 0 ? fd : failed(-1);
}

// Tries fresh names until one can be created. On success name holds the path and the caller owns
// the descriptor; on failure name may still hold the last path tried, which is not this run's
// file.
int SystemDisk::createTemporary(const std::string& directory, const std::string& prefix,
                                unsigned mode, std::string& name) {
  SignalsHeld held;
  std::string base = nameInDirectory(directory, prefix);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = base + randomLetters(nameMix_);
    int slot = rememberTemporary(name);
    if (slot < 0) return failed(-1);
    // O_EXCL refuses a name where anything stands, even a dangling link, so a file of another run
    // is never opened or emptied.
    int fd = openRetrying(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd >= 0) {
      armTemporary(slot);
      return fd;
    }
    releaseTemporary(slot);
    // Only a taken name is worth another attempt; a missing directory or denied permission would
    // fail the same way each time. The test needs releaseTemporary to leave errno as open set it.
    if (errno != EEXIST) return failed(-1);
  }
  return failed(-1);
}

ssize_t SystemDisk::read(int handle, char* buffer, std::size_t size) {
  ssize_t got;
  do {
    got = ::read(handle, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got >= 0 ? got : failed(got);
}

ssize_t SystemDisk::write(int handle, const char* data, std::size_t size) {
  ssize_t put;
  do {
    put = ::write(handle, data, size);
  } while (put < 0 && errno == EINTR);
  if (put == 0) {
    errno = ENOSPC;
    put = -1;
  }
  return put > 0 ? put : failed(put);
}

bool SystemDisk::sync(int handle) {
  return ::fsync(handle) == 0 || failed(false);
}

// Not retried on EINTR: on Linux the descriptor is gone either way.
bool SystemDisk::close(int handle) {
  return ::close(handle) == 0 || failed(false);
}

bool SystemDisk::rename(const std::string& from, const std::string& to) {
  SignalsHeld held;
  if (std::rename(from.c_str(), to.c_str()) != 0) return failed(false);
  // Forgotten only after success: when the rename fails the temporary file still exists, and a
  // signal must still remove it.
  forgetTemporary(from);
  return true;
}

bool SystemDisk::unlink(const std::string& name) {
  SignalsHeld held;
  bool done = ::unlink(name.c_str()) == 0;
  // A file already gone needs no removal by a signal either, so its entry is dropped, though the
  // method still returns false.
  if (done || errno == ENOENT) forgetTemporary(name);
  return done || failed(false);
}

// Flushing a file does not cover its directory entry, so a rename survives a power cut for certain
// only after this.
bool SystemDisk::syncDirectory(const std::string& directory) {
  int fd = openRetrying(directory, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return failed(false);
  // The fsync error is recorded before the close below, whose own result is ignored.
  bool synced = ::fsync(fd) == 0 || failed(false);
  ::close(fd);
  return synced;
}

bool SystemDisk::stat(const std::string& name, bool followLinks, FileInfo& info) {
  struct stat status;
  // Cleared first, so after a failure exists is not left over from an earlier call.
  info = FileInfo{};
  int result = followLinks ? ::stat(name.c_str(), &status) : ::lstat(name.c_str(), &status);
  if (result != 0) return failed(false);
  info = describe(status);
  return true;
}

bool SystemDisk::fstat(int handle, FileInfo& info) {
  struct stat status;
  info = FileInfo{};
  if (::fstat(handle, &status) != 0) return failed(false);
  info = describe(status);
  return true;
}

bool SystemDisk::readLink(const std::string& name, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t length = ::readlink(name.c_str(), buffer.data(), buffer.size());
    if (length < 0) return failed(false);
    // readlink cuts a long target without an error, so a full buffer may mean a cut one: 255 bytes
    // fit at once, while 256 lead to a second try with 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool SystemDisk::canWrite(const std::string& name) {
  // AT_EACCESS checks with the effective user and group, which open also uses, rather than the
  // real ones.
  return ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0 || failed(false);
}

bool SystemDisk::setMode(int handle, unsigned mode) {
  return ::fchmod(handle, static_cast<mode_t>(mode)) == 0 || failed(false);
}

// Changing the owner may clear the set-user-ID and set-group-ID bits, so a mode that has them must
// be set afterwards.
bool SystemDisk::setOwner(int handle, uid_t owner, gid_t group) {
  return ::fchown(handle, owner, group) == 0 || failed(false);
}

// TERM unset or "dumb" says the terminal takes no escape sequences.
bool SystemDisk::isTerminal(int handle) {
  const char* term = std::getenv("TERM");
  return ::isatty(handle) == 1 && term != nullptr && *term != '\0' &&
         std::strcmp(term, "dumb") != 0;
}

bool SystemDisk::openAtStart(int descriptor) {
  // The qualified name reaches the free function; unqualified, the method would call itself.
  return korsweep::openAtStart(descriptor);
}

std::size_t SystemDisk::nameMax(const std::string& directory) {
  // pathconf gives -1 both for an error and for no fixed limit; either way NAME_MAX stands in and
  // no error is recorded.
  long most = pathconf(directory.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
}

uid_t SystemDisk::effectiveUser() {
  return geteuid();
}

namespace {

// A file system without extended attributes has none of them.
bool noAttributes(int error) {
  return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace

// Fills names with attribute names one after another, each ended by a zero byte. A file system
// without attributes gives true and an empty list.
bool SystemDisk::listAttributes(const std::string& name, std::string& names) {
  names.clear();
  for (;;) {
    ssize_t size = listxattr(name.c_str(), nullptr, 0);
    if (size < 0 && noAttributes(errno)) return true;
    if (size < 0) return failed(false);
    names.resize(static_cast<std::size_t>(size));
    size = listxattr(name.c_str(), names.data(), names.size());
    if (size >= 0) {
      // The list may have shrunk since its size was asked, so the unused tail is cut off.
      names.resize(static_cast<std::size_t>(size));
      return true;
    }
    if (errno != ERANGE) return failed(false);  // ERANGE: it grew meanwhile
  }
}

bool SystemDisk::getAttribute(const std::string& name, const std::string& attribute,
                              std::string& value) {
  value.clear();
  for (;;) {
    ssize_t size = getxattr(name.c_str(), attribute.c_str(), nullptr, 0);
    // A failure of either call falls through to the shared error handling below; ERANGE there
    // means the value grew between the two, and both are repeated.
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      size = getxattr(name.c_str(), attribute.c_str(), value.data(), value.size());
    }
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      return true;
    }
    if (errno == ERANGE) continue;
    // Callers thus see one error, ENODATA, whether the attribute is absent or the file system has
    // none.
    if (noAttributes(errno)) errno = ENODATA;
    return failed(false);
  }
}

bool SystemDisk::setAttribute(int handle, const std::string& attribute, const std::string& value) {
  // Flags of 0 create the attribute or replace its value. The length is passed along, so zero
  // bytes in the value are kept.
  return fsetxattr(handle, attribute.c_str(), value.data(), value.size(), 0) == 0 || failed(false);
}

bool SystemDisk::removeAttribute(int handle, const std::string& attribute) {
  // An attribute that is not there counts as removed.
  return fremovexattr(handle, attribute.c_str()) == 0 || noAttributes(errno) || failed(false);
}

}  // namespace korsweep
