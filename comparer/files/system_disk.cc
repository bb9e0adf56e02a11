#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "comparer/files/disk.h"

namespace korven {
namespace {

// The temporary files of the run, for the signal handler: fixed storage, filled and emptied
// only while the signals are blocked, so the handler never sees a name half written.
constexpr int kTemporarySlots = 4;
char temporaryNames[kTemporarySlots][PATH_MAX];
volatile sig_atomic_t temporaryInUse[kTemporarySlots];

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void removeTemporariesAndDie(int signal) {
  int kept = errno;
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (temporaryInUse[i]) ::unlink(temporaryNames[i]);
  }
  errno = kept;
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

// Blocks the ending signals for its lifetime.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set = endingSignals();
    sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

void forgetTemporary(const std::string& name) {
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (temporaryInUse[i] && name == temporaryNames[i]) temporaryInUse[i] = 0;
  }
}

FileInfo fromStat(const struct stat& status) {
  FileInfo info;
  info.exists = true;
  info.isRegular = S_ISREG(status.st_mode);
  info.isDirectory = S_ISDIR(status.st_mode);
  info.isLink = S_ISLNK(status.st_mode);
  info.device = status.st_dev;
  info.inode = status.st_ino;
  info.size = static_cast<uint64_t>(status.st_size);
  info.modifiedNanoseconds =
      static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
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
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    unsigned long long mix = static_cast<unsigned long long>(getpid()) << 32 ^
                             static_cast<unsigned long long>(now.tv_nsec) ^
                             static_cast<unsigned long long>(now.tv_sec) << 20 ^
                             static_cast<unsigned long long>(attempt);
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
      b = static_cast<unsigned char>(mix >> 56);
    }
  }
  for (int i = 0; i < 6; ++i) out[i] = kAlphabet[bytes[i] % 62];
}

class SystemDisk final : public Disk {
 public:
  int openForReading(const std::string& name) override {
    int handle = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (handle < 0) return failed(-1);
    // Not waiting was for the open only; reads wait as usual.
    int flags = fcntl(handle, F_GETFL);
    if (flags >= 0) fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
    return handle;
  }
  int openForWriting(const std::string& name) override {
    int handle = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    return handle >= 0 ? handle : failed(-1);
  }
  int createTemporary(const std::string& directory, const std::string& prefix, unsigned mode,
                      std::string& name) override;
  ssize_t read(int handle, char* buffer, size_t size) override {
    for (;;) {
      ssize_t got = ::read(handle, buffer, size);
      if (got >= 0) return got;
      if (errno != EINTR) return failed(-1);
    }
  }
  ssize_t write(int handle, const char* data, size_t size) override {
    for (;;) {
      ssize_t put = ::write(handle, data, size);
      if (put > 0) return put;
      if (put == 0) errno = ENOSPC;
      if (errno != EINTR) return failed(-1);
    }
  }
  bool seek(int handle, int64_t offset) override {
    return lseek(handle, static_cast<off_t>(offset), SEEK_SET) == offset || failed(false);
  }
  bool sync(int handle) override { return fsync(handle) == 0 || failed(false); }
  bool close(int handle) override { return ::close(handle) == 0 || failed(false); }
  bool rename(const std::string& from, const std::string& to) override {
    SignalsBlocked blocked;
    if (::rename(from.c_str(), to.c_str()) != 0) return failed(false);
    forgetTemporary(from);
    return true;
  }
  bool unlink(const std::string& name) override {
    SignalsBlocked blocked;
    bool done = ::unlink(name.c_str()) == 0;
    if (done || errno == ENOENT) forgetTemporary(name);
    return done || failed(false);
  }
  bool syncDirectory(const std::string& directory) override {
    int handle = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return failed(false);
    bool synced = fsync(handle) == 0 || failed(false);
    ::close(handle);
    return synced;
  }
  bool stat(const std::string& name, bool followLinks, FileInfo& info) override {
    struct stat status;
    info = FileInfo{};
    int result = followLinks ? ::stat(name.c_str(), &status) : lstat(name.c_str(), &status);
    if (result != 0) return failed(false);
    info = fromStat(status);
    return true;
  }
  bool fstat(int handle, FileInfo& info) override {
    struct stat status;
    info = FileInfo{};
    if (::fstat(handle, &status) != 0) return failed(false);
    info = fromStat(status);
    return true;
  }
  bool readLink(const std::string& name, std::string& target) override {
    std::vector<char> buffer(256);
    for (;;) {
      ssize_t length = readlink(name.c_str(), buffer.data(), buffer.size());
      if (length < 0) return failed(false);
      if (static_cast<size_t>(length) < buffer.size()) {
        target.assign(buffer.data(), static_cast<size_t>(length));
        return true;
      }
      buffer.resize(buffer.size() * 2);
    }
  }
  bool canWrite(const std::string& name) override {
    return faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0 || failed(false);
  }
  bool setMode(int handle, unsigned mode) override {
    return fchmod(handle, static_cast<mode_t>(mode)) == 0 || failed(false);
  }
  bool setOwner(int handle, uid_t owner, gid_t group) override {
    return fchown(handle, owner, group) == 0 || failed(false);
  }
  int lastError() override { return error_; }
  void holdSignals(bool hold) override {
    sigset_t set = endingSignals();
    if (hold) {
      if (held_++ == 0) sigprocmask(SIG_BLOCK, &set, &beforeHold_);
    } else if (held_ > 0 && --held_ == 0) {
      sigprocmask(SIG_SETMASK, &beforeHold_, nullptr);
    }
  }
  int standardInput() override { return 0; }
  int standardOutput() override { return 1; }
  // A terminal that takes escape sequences: TERM unset or "dumb" says it takes none.
  bool isTerminal(int handle) override {
    const char* term = std::getenv("TERM");
    return isatty(handle) == 1 && term != nullptr && *term != '\0' &&
           std::strcmp(term, "dumb") != 0;
  }

 private:
  template <typename T>
  T failed(T result) {
    error_ = errno;
    return result;
  }

  int error_ = 0;
  int held_ = 0;
  sigset_t beforeHold_;
};

int SystemDisk::createTemporary(const std::string& directory, const std::string& prefix,
                                unsigned mode, std::string& name) {
  SignalsBlocked blocked;
  int slot = 0;
  while (slot < kTemporarySlots && temporaryInUse[slot]) ++slot;
  if (slot == kTemporarySlots) {
    errno = EMFILE;
    return failed(-1);
  }
  std::string base =
      directory == "." ? prefix : directory + (directory.back() == '/' ? "" : "/") + prefix;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char letters[6];
    randomLetters(letters, attempt);
    name = base + std::string(letters, sizeof letters);
    if (name.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return failed(-1);
    }
    std::memcpy(temporaryNames[slot], name.c_str(), name.size() + 1);
    int handle = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                      static_cast<mode_t>(mode));
    if (handle >= 0) {
      temporaryInUse[slot] = 1;
      return handle;
    }
    if (errno != EEXIST) return failed(-1);
  }
  return failed(-1);
}

}  // namespace

Disk& systemDisk() {
  static SystemDisk disk;
  return disk;
}

void prepareProcess() {
  for (int handle = 0; handle <= 2; ++handle) {
    if (fcntl(handle, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is this one, since the lower ones are open by now.
    int opened = open("/dev/null", handle == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != handle) {
      dup2(opened, handle);
      ::close(opened);
    }
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = removeTemporariesAndDie;
  action.sa_mask = endingSignals();
  action.sa_flags = SA_RESTART;
  for (int signal : kEndingSignals) {
    struct sigaction previous;
    // A signal ignored by whoever started the program (nohup, say) stays ignored.
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace korven
