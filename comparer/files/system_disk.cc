/*
 * Carries out file, terminal and attribute operations with Linux system calls. A call that fails
 * goes through failed(), which saves errno in error_ for lastError(), so callers see -1 or false
 * first and ask for the reason afterwards. A file from createTemporary ends in rename or unlink,
 * which also drop its name from the signal handler's table. The steps that change this table hold
 * signals back, so that the handler does not meet it halfway through a change.
 */
#include "comparer/files/system_disk.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "comparer/files/run_surroundings.h"

namespace korven {
namespace {

FileInfo fromStat(const struct stat& status) {
  FileInfo info;
  info.exists = true;
  info.isRegular = S_ISREG(status.st_mode);
  info.isDirectory = S_ISDIR(status.st_mode);
  info.isLink = S_ISLNK(status.st_mode);
  info.device = status.st_dev;
  info.inode = status.st_ino;
  info.size = static_cast<uint64_t>(status.st_size);
  // Widened before the multiplication, so that 5 s and 7 ns give 5000000007 whatever the width of
  // time_t.
  info.modifiedNanoseconds =
      static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
  // The permission bits with set-user-ID, set-group-ID and sticky; the file type is dropped, as
  // the flags above hold it.
  info.mode = status.st_mode & 07777;
  info.owner = status.st_uid;
  info.group = status.st_gid;
  return info;
}

// Six letters and digits from the kernel's random source; should that fail, from the process,
// the clock and the attempt, which still differ between runs and between attempts.
void randomLetters(char (&out)[6], int attempt) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6];
  // GRND_NONBLOCK makes the call fail rather than wait while the kernel's source is not ready yet;
  // a short answer counts as failure too.
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long mix = static_cast<unsigned long long>(getpid()) << 32 ^
                             static_cast<unsigned long long>(now.tv_nsec) ^
                             static_cast<unsigned long long>(now.tv_sec) << 20 ^
                             static_cast<unsigned long long>(attempt);
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
      // The top byte, because the low bits of such a generator repeat after few steps.
      b = static_cast<unsigned char>(mix >> 56);
    }
  }
  // 256 is 4 * 62 + 8, so the first eight letters come up slightly more often. That does no harm:
  // O_EXCL, not chance, keeps two files from sharing a name.
  for (int i = 0; i < 6; ++i) out[i] = kAlphabet[bytes[i] % 62];
}

}  // namespace

template <typename T>
T SystemDisk::failed(T result) {
  // Has to run before any other call that may change errno.
  error_ = errno;
  return result;
}

int SystemDisk::openForReading(const std::string& name) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here.
  int handle = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (handle < 0) return failed(-1);
  // Not waiting was for the open only; reads wait as usual.
  int flags = fcntl(handle, F_GETFL);
  if (flags >= 0) fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
  return handle;
}

int SystemDisk::openForWriting(const std::string& name) {
  // An existing file loses its content at this point, before anything is written; the umask
  // narrows 0666 for a new one.
  int handle = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  return handle >= 0 ? handle : failed(-1);
}

int SystemDisk::createTemporary(const std::string& directory, const std::string& prefix,
                                unsigned mode, std::string& name) {
  // Held until return, so that no signal comes between creating the file and arming its slot.
  SignalsHeld held;
  std::string base = nameInDirectory(directory, prefix);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char letters[6];
    randomLetters(letters, attempt);
    name = base + std::string(letters, sizeof letters);
    // The name takes its slot before the file exists, so a full table is noticed while there is
    // nothing to clean up.
    int slot = rememberTemporary(name);
    if (slot < 0) return failed(-1);
    int handle = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                      static_cast<mode_t>(mode));
    if (handle >= 0) {
      // Armed only now that open has made the file: with O_EXCL, a failed open may mean that the
      // name belongs to somebody else's file.
      armTemporary(slot);
      return handle;
    }
    releaseTemporary(slot);
    // Only a name already taken is worth another try; a missing directory, say, would fail a
    // hundred times alike.
    if (errno != EEXIST) return failed(-1);
  }
  return failed(-1);
}

int SystemDisk::createUnnamedTemporary() {
  const char* variable = std::getenv("TMPDIR");
  std::string directory = variable && *variable ? variable : "/tmp";
  // O_TMPFILE makes a file without a directory entry, which vanishes once its last descriptor is
  // closed. Any failure here leads to the named way below.
  int handle = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (handle >= 0) return handle;
  // A file system that makes no unnamed files: a named one, removed as soon as it exists. The
  // signals wait meanwhile, so that none leaves it behind.
  SignalsHeld held;
  std::string base = nameInDirectory(directory, "korven.");
  for (int attempt = 0; attempt < 100; ++attempt) {
    char letters[6];
    randomLetters(letters, attempt);
    std::string name = base + std::string(letters, sizeof letters);
    handle =
        open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (handle >= 0) {
      ::unlink(name.c_str());
      return handle;
    }
    if (errno != EEXIST) break;
  }
  return failed(-1);
}

ssize_t SystemDisk::read(int handle, char* buffer, size_t size) {
  for (;;) {
    ssize_t got = ::read(handle, buffer, size);
    // May be less than size; 0 is the end of the file.
    if (got >= 0) return got;
    if (errno != EINTR) return failed(-1);
  }
}

ssize_t SystemDisk::write(int handle, const char* data, size_t size) {
  for (;;) {
    ssize_t put = ::write(handle, data, size);
    if (put > 0) return put;
    // A write that stores nothing sets no errno, so it is reported as a full disk instead of being
    // tried forever. Callers must therefore not pass a size of 0, and must go on after a partial
    // write.
    if (put == 0) errno = ENOSPC;
    if (errno != EINTR) return failed(-1);
  }
}

bool SystemDisk::seek(int handle, int64_t offset) {
  return lseek(handle, static_cast<off_t>(offset), SEEK_SET) == offset || failed(false);
}

bool SystemDisk::sync(int handle) {
  return fsync(handle) == 0 || failed(false);
}

bool SystemDisk::close(int handle) {
  return ::close(handle) == 0 || failed(false);
}

bool SystemDisk::rename(const std::string& from, const std::string& to) {
  SignalsHeld held;
  // On failure the file still stands under its temporary name, so it stays registered.
  if (::rename(from.c_str(), to.c_str()) != 0) return failed(false);
  forgetTemporary(from);
  return true;
}

bool SystemDisk::unlink(const std::string& name) {
  SignalsHeld held;
  bool done = ::unlink(name.c_str()) == 0;
  // A file already gone needs no cleaning up either, though the caller still gets false with
  // ENOENT.
  if (done || errno == ENOENT) forgetTemporary(name);
  return done || failed(false);
}

bool SystemDisk::syncDirectory(const std::string& directory) {
  int handle = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return failed(false);
  // The reason is saved before close can overwrite errno.
  bool synced = fsync(handle) == 0 || failed(false);
  ::close(handle);
  return synced;
}

bool SystemDisk::stat(const std::string& name, bool followLinks, FileInfo& info) {
  struct stat status;
  // Cleared first, so that a failure leaves no details of an earlier file behind.
  info = FileInfo{};
  int result = followLinks ? ::stat(name.c_str(), &status) : lstat(name.c_str(), &status);
  if (result != 0) return failed(false);
  info = fromStat(status);
  return true;
}

bool SystemDisk::fstat(int handle, FileInfo& info) {
  struct stat status;
  info = FileInfo{};
  if (::fstat(handle, &status) != 0) return failed(false);
  info = fromStat(status);
  return true;
}

bool SystemDisk::readLink(const std::string& name, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t length = readlink(name.c_str(), buffer.data(), buffer.size());
    if (length < 0) return failed(false);
    // readlink cuts a long target without saying so, and a full buffer may be such a cut: a target
    // of 256 bytes is read again with 512.
    if (static_cast<size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool SystemDisk::canWrite(const std::string& name) {
  // AT_EACCESS asks for the effective user and group, by which open decides, not the real ones.
  return faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0 || failed(false);
}

bool SystemDisk::setMode(int handle, unsigned mode) {
  return fchmod(handle, static_cast<mode_t>(mode)) == 0 || failed(false);
}

bool SystemDisk::setOwner(int handle, uid_t owner, gid_t group) {
  return fchown(handle, owner, group) == 0 || failed(false);
}

// TERM unset or "dumb" says the terminal takes no escape sequences.
bool SystemDisk::isTerminal(int handle) {
  const char* term = std::getenv("TERM");
  return isatty(handle) == 1 && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

bool SystemDisk::openAtStart(int descriptor) {
  // Qualified, as the bare name would find this method again and recurse without end.
  return korven::openAtStart(descriptor);
}

size_t SystemDisk::nameMax(const std::string& directory) {
  long most = pathconf(directory.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 both for an error and for no fixed limit; either way NAME_MAX stands in.
  return most > 0 ? static_cast<size_t>(most) : NAME_MAX;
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

bool SystemDisk::listAttributes(const std::string& name, std::string& names) {
  names.clear();
  for (;;) {
    // Size 0 only asks how much room the list needs. The list is one block of names, each ended by
    // a NUL.
    ssize_t size = listxattr(name.c_str(), nullptr, 0);
    if (size < 0 && noAttributes(errno)) return true;
    if (size < 0) return failed(false);
    names.resize(static_cast<size_t>(size));
    size = listxattr(name.c_str(), names.data(), names.size());
    if (size >= 0) {
      // The list may have shrunk between the two calls.
      names.resize(static_cast<size_t>(size));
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
    if (size >= 0) {
      value.resize(static_cast<size_t>(size));
      size = getxattr(name.c_str(), attribute.c_str(), value.data(), value.size());
    }
    if (size >= 0) {
      value.resize(static_cast<size_t>(size));
      return true;
    }
    if (errno == ERANGE) continue;
    // Callers can test for ENODATA alone, whether the attribute is missing or the file system has
    // none at all.
    if (noAttributes(errno)) errno = ENODATA;
    return failed(false);
  }
}

bool SystemDisk::setAttribute(int handle, const std::string& attribute, const std::string& value) {
  // Flags of 0 create the attribute or replace its value.
  return fsetxattr(handle, attribute.c_str(), value.data(), value.size(), 0) == 0 || failed(false);
}

bool SystemDisk::removeAttribute(int handle, const std::string& attribute) {
  return fremovexattr(handle, attribute.c_str()) == 0 || noAttributes(errno) || failed(false);
}

int SystemDisk::terminalColumns(int handle) {
  struct winsize size;
  // A terminal may answer with a width of 0 when it doesn't know it; then COLUMNS decides.
  if (ioctl(handle, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  const char* columns = std::getenv("COLUMNS");
  if (columns != nullptr) {
    char* end = nullptr;
    long value = std::strtol(columns, &end, 10);
    // The whole text must be a number in range: "120" gives 120, while "120x", "0" and "100001"
    // fall through to 80.
    if (end != columns && *end == '\0' && value > 0 && value <= 100000)
      return static_cast<int>(value);
  }
  return 80;
}

}  // namespace korven
