#include "comparer/files/output_target.h"

#include <cerrno>

namespace korven {

namespace {

constexpr int kMostLinks = 40;
constexpr unsigned kSticky = 01000;
constexpr unsigned kOthersWrite = 0002;

bool isSystemName(std::string_view name) {
  return name.starts_with("/dev/") || name.starts_with("/proc/");
}

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastComponentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A directory such as /tmp, where anyone may make names and only their owners remove them.
bool isSharedSticky(const FileInfo& directory) {
  return directory.exists && (directory.mode & kSticky) && (directory.mode & kOthersWrite);
}

// A link in such a directory is followed only when it is the process's or the directory
// owner's, whatever the machine's setting for it; 0 or EACCES.
int mayFollow(Disk& disk, const std::string& link, const FileInfo& linkInfo) {
  FileInfo directory;
  if (!disk.stat(directoryOf(link), true, directory)) return disk.lastError();
  if (!isSharedSticky(directory)) return 0;
  uid_t user = disk.effectiveUser();
  return linkInfo.owner == user || linkInfo.owner == directory.owner ? 0 : EACCES;
}

}  // namespace

int descriptorNamed(std::string_view name) {
  std::string_view digits;
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  for (std::string_view directory : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
    if (name.starts_with(directory)) digits = name.substr(directory.size());
  }
  if (digits.empty() || digits.size() > 9) return -1;
  int descriptor = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    descriptor = descriptor * 10 + (c - '0');
  }
  return descriptor;
}

int findOutputTarget(Disk& disk, const std::string& name, OutputTarget& target) {
  target = OutputTarget{};
  target.name = name;
  target.finalFile = name;
  if (name.empty()) return ENOENT;
  // Each name of the chain, as typed and as each link's text gives it, is judged by its text.
  for (int links = 0;; ++links) {
    const std::string& at = target.finalFile;
    if (int descriptor = descriptorNamed(at); descriptor >= 0) {
      target.direct = true;
      target.descriptor = descriptor;
      if (!disk.openAtStart(descriptor)) return EBADF;
      disk.fstat(descriptor, target.existing);
      break;
    }
    if (isSystemName(at)) target.direct = true;
    FileInfo info;
    if (!disk.stat(at, false, info)) {
      if (disk.lastError() != ENOENT) return disk.lastError();
      break;  // a name with no file yet, or a link that leads nowhere yet: created
    }
    if (!info.isLink) {
      target.existing = info;
      if (!info.isRegular) target.direct = true;
      break;
    }
    if (links == kMostLinks) return ELOOP;
    if (int refused = mayFollow(disk, at, info)) return refused;
    std::string text;
    if (!disk.readLink(at, text)) return disk.lastError();
    std::string directory = directoryOf(at);
    target.finalFile = text[0] == '/' || directory == "." ? text : directory + "/" + text;
  }
  target.directory = directoryOf(target.finalFile);
  target.lastComponent = lastComponentOf(target.finalFile);
  if (target.direct) {
    // Opened by its name, which the system follows, wherever the chain above may have led.
    if (target.descriptor < 0) disk.stat(name, true, target.existing);
    return 0;
  }
  // For a file not there yet the directory tells which it is; an existing one that a rename
  // could not replace is refused now, not at the end of the run.
  if (!disk.stat(target.directory, true, target.directoryInfo)) return disk.lastError();
  const FileInfo& file = target.existing;
  if (file.exists && isSharedSticky(target.directoryInfo) && file.owner != disk.effectiveUser() &&
      file.owner != target.directoryInfo.owner) {
    return EPERM;  // a rename there could not replace it
  }
  return 0;
}

bool sameFinalFile(const OutputTarget& a, const OutputTarget& b) {
  if (sameFile(a.existing, b.existing)) return true;
  if (a.existing.exists || b.existing.exists || a.lastComponent != b.lastComponent) return false;
  return a.directory == b.directory || sameFile(a.directoryInfo, b.directoryInfo);
}

}  // namespace korven
