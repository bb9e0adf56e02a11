#include "cleaner/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace korsweep {

namespace {

constexpr int kMaxLinks = 40;
constexpr unsigned kNewFileMode = 0666;  // narrowed by the umask
constexpr unsigned kPrivateMode = 0600;  // until the old file's mode is copied
constexpr const char* kInPlacePrefix = "KORSWEEP.";
constexpr std::size_t kTemporarySuffix = 7;  // "." and six letters and digits
constexpr unsigned kSticky = 01000;
constexpr unsigned kOthersWrite = 0002;
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr std::string_view kUserAttributes = "user.";

// The directory part of a name, up to and with its last '/'; empty for none.
std::string directoryPart(const std::string& name) {
  std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

bool underDevices(std::string_view name) {
  return name.substr(0, 5) == "/dev/" || name.substr(0, 6) == "/proc/";
}

// The directory as createTemporary and syncDirectory take it: "." for none, no trailing '/'.
std::string directoryOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string lastComponent(const std::string& name) {
  return name.substr(directoryPart(name).size());
}

}  // namespace

int descriptorNamed(std::string_view name) {
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  std::string_view digits;
  for (std::string_view directory : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
    if (name.substr(0, directory.size()) == directory) digits = name.substr(directory.size());
  }
  if (digits.empty() || digits.size() > 9) return -1;
  int descriptor = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    descriptor = descriptor * 10 + (c - '0');
  }
  return descriptor;
}

namespace {

// A directory such as /tmp, where anyone may make names and only their owners remove them.
bool isSharedSticky(const FileInfo& directory) {
  return directory.exists && (directory.mode & kSticky) && (directory.mode & kOthersWrite);
}

struct FinalFile {
  std::string name;
  FileInfo info;        // info.exists false: it is to be created
  bool direct = false;  // named under /dev/ or /proc/, as typed or by a link
  int descriptor = -1;  // the descriptor the name stands for
};

// A link in a shared sticky directory is followed only when it is the process's or the
// directory owner's, whatever the machine's setting for it: 0, or why it is not followed.
int mayFollow(Disk& disk, const std::string& link, const FileInfo& linkInfo) {
  FileInfo directory;
  if (!disk.stat(directoryOf(link), true, directory)) return disk.lastError();
  if (!isSharedSticky(directory)) return 0;
  uid_t user = disk.effectiveUser();
  return linkInfo.owner == user || linkInfo.owner == directory.owner ? 0 : EACCES;
}

// Follows the links of `name` one by one, so that the file they lead to is the one replaced
// and the links stay; a link that leads nowhere gets its target created. Each name of the
// chain is judged by its text: under /dev/ or /proc/, or a descriptor's.
bool findFinalFile(Disk& disk, const std::string& name, FinalFile& final, Failure& failure) {
  final.name = name;
  if (name.empty()) {
    failure.error = ENOENT;
    return false;
  }
  for (int links = 0;; ++links) {
    final.direct = final.direct || underDevices(final.name);
    final.descriptor = descriptorNamed(final.name);
    if (final.descriptor >= 0) {
      final.info = FileInfo{};  // what a link said of itself
      return true;
    }
    if (!disk.stat(final.name, false, final.info)) {
      final.info = FileInfo{};
      if (disk.lastError() == ENOENT) break;
      failure.error = disk.lastError();
      return false;
    }
    if (!final.info.isLink) break;
    if (links == kMaxLinks) {
      failure.error = ELOOP;
      return false;
    }
    if (int refused = mayFollow(disk, final.name, final.info)) {
      failure.error = refused;
      return false;
    }
    std::string target;
    if (!disk.readLink(final.name, target)) {
      failure.error = disk.lastError();
      return false;
    }
    final.name = !target.empty() && target[0] == '/' ? target : directoryPart(final.name) + target;
  }
  return true;
}

// The access ACL becomes exactly the replaced file's, none when it had none (so that what the
// directory's default gave the new file goes), and its user attributes are copied as far as
// they can be. A file never grants more than the one it replaces: an ACL that cannot be had
// or set is the output's failure.
bool keepAccessRights(Disk& disk, int handle, const std::string& replaced, Failure& failure) {
  std::string value;
  bool kept;
  if (disk.getAttribute(replaced, kAccessAcl, value)) {
    kept = disk.setAttribute(handle, kAccessAcl, value);
  } else {
    kept = disk.lastError() == ENODATA && disk.removeAttribute(handle, kAccessAcl);
  }
  if (!kept) {
    failure.error = disk.lastError();
    return false;
  }
  std::string names;
  if (!disk.listAttributes(replaced, names)) return true;
  for (std::size_t at = 0; at < names.size();) {
    std::size_t end = names.find('\0', at);
    if (end == std::string::npos) end = names.size();
    std::string attribute = names.substr(at, end - at);
    at = end + 1;
    if (attribute.substr(0, kUserAttributes.size()) == kUserAttributes &&
        disk.getAttribute(replaced, attribute, value)) {
      disk.setAttribute(handle, attribute, value);
    }
  }
  return true;
}

// The replacement gets the old file's owner and group where the process may set them (the
// group alone when only that is allowed), then its mode; a set-ID bit only with its ID kept.
bool keepOwnerAndMode(Disk& disk, int handle, const FileInfo& old, Failure& failure) {
  FileInfo mine;
  if (!disk.fstat(handle, mine)) {
    failure.error = disk.lastError();
    return false;
  }
  bool ownerKept = mine.owner == old.owner;
  bool groupKept = mine.group == old.group;
  if (!ownerKept || !groupKept) {
    if (disk.setOwner(handle, old.owner, old.group)) {
      ownerKept = groupKept = true;
    } else if (!groupKept && disk.setOwner(handle, static_cast<uid_t>(-1), old.group)) {
      groupKept = true;
    }
  }
  unsigned mode = old.mode;
  if (!ownerKept) mode &= ~static_cast<unsigned>(S_ISUID);
  if (!groupKept) mode &= ~static_cast<unsigned>(S_ISGID);
  if (disk.setMode(handle, mode)) return true;
  failure.error = disk.lastError();
  return false;
}

bool openDirectly(Disk& disk, const std::string& name, OutputFile& output, Failure& failure) {
  output.finalName = name;
  output.handle = disk.openForWriting(name);
  if (output.handle >= 0) return true;
  failure.error = disk.lastError();
  return false;
}

}  // namespace

const char* Failure::reason() const {
  if (error == kNotRegular) return "Not a regular file";
  if (error == kThroughDevices) return "cannot replace a file named through /dev or /proc";
  if (error == kChanged) return "file changed during the run";
  return std::strerror(error);
}

bool openOutput(Disk& disk, const std::string& name, bool inPlace, OutputFile& output,
                Failure& failure) {
  FinalFile final;
  if (!findFinalFile(disk, name, final, failure)) return false;
  const FileInfo& old = final.info;
  // Writing the file such a name leads to would empty it before it is read, and a rename there
  // would make a new file of a name it may no longer have.
  if (inPlace && (final.direct || final.descriptor >= 0)) {
    failure.error = Failure::kThroughDevices;
    return false;
  }
  if (inPlace && old.exists && !old.isRegular) {
    failure.error = Failure::kNotRegular;
    return false;
  }
  if (final.descriptor >= 0) {
    if (!disk.openAtStart(final.descriptor)) {
      failure.error = EBADF;
      return false;
    }
    output.finalName = name;
    output.handle = final.descriptor;
    output.borrowed = true;
    return true;
  }
  if (!inPlace && (final.direct || (old.exists && !old.isRegular))) {
    return openDirectly(disk, name, output, failure);
  }
  std::string directory = directoryOf(final.name);
  if (old.exists) {
    // A rename in a shared sticky directory could not replace another user's file.
    FileInfo place;
    if (!disk.stat(directory, true, place)) {
      failure.error = disk.lastError();
      return false;
    }
    if (isSharedSticky(place) && old.owner != disk.effectiveUser() && old.owner != place.owner) {
      failure.error = EPERM;
      return false;
    }
  }
  if (!inPlace && old.exists && !disk.canWrite(final.name)) {
    failure.error = disk.lastError();
    return false;
  }
  output.finalName = final.name;
  std::string prefix = inPlace ? kInPlacePrefix : lastComponent(final.name);
  // A final name too long to take the suffix lends its first bytes.
  std::size_t most = disk.nameMax(directory);
  if (!inPlace && most > kTemporarySuffix && prefix.size() > most - kTemporarySuffix) {
    prefix.resize(most - kTemporarySuffix);
  }
  if (!inPlace) prefix += ".";
  output.handle = disk.createTemporary(directory, prefix, old.exists ? kPrivateMode : kNewFileMode,
                                       output.temporaryName);
  if (output.handle < 0) {
    failure.error = disk.lastError();
    output.temporaryName.clear();
    return false;
  }
  if (old.exists && (!keepAccessRights(disk, output.handle, final.name, failure) ||
                     !keepOwnerAndMode(disk, output.handle, old, failure))) {
    abandonOutput(disk, output);
    return false;
  }
  return true;
}

bool closeOutput(Disk& disk, OutputFile& output, Failure& failure) {
  bool synced = output.temporaryName.empty() || disk.sync(output.handle);
  if (!synced) failure.error = disk.lastError();
  bool closed = output.borrowed || disk.close(output.handle);
  if (synced && !closed) failure.error = disk.lastError();
  output.handle = -1;
  return synced && closed;
}

bool commitOutput(Disk& disk, OutputFile& output, Failure& failure) {
  if (output.temporaryName.empty()) return true;
  if (!disk.rename(output.temporaryName, output.finalName)) {
    failure.error = disk.lastError();
    return false;
  }
  output.temporaryName.clear();
  // The rename has happened either way; this only makes it last through a crash.
  disk.syncDirectory(directoryOf(output.finalName));
  return true;
}

void abandonOutput(Disk& disk, OutputFile& output) {
  if (output.handle >= 0 && !output.borrowed) disk.close(output.handle);
  output.handle = -1;
  if (!output.temporaryName.empty()) disk.unlink(output.temporaryName);
  output.temporaryName.clear();
}

}  // namespace korsweep
