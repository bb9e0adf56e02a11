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

struct FinalFile {
  std::string name;
  FileInfo info;        // info.exists false: it is to be created
  bool direct = false;  // named under /dev/ or /proc/, as typed or by a link
};

// Follows the links of `name` one by one, so that the file they lead to is the one replaced
// and the links stay; a link that leads nowhere gets its target created.
bool findFinalFile(Disk& disk, const std::string& name, FinalFile& final, Failure& failure) {
  final.name = name;
  final.direct = underDevices(name);
  for (int links = 0;; ++links) {
    if (!disk.stat(final.name, false, final.info)) {
      failure.error = disk.lastError();
      final.info = FileInfo{};
      return failure.error == ENOENT;
    }
    if (!final.info.isLink) return true;
    if (links == kMaxLinks) {
      failure.error = ELOOP;
      return false;
    }
    std::string target;
    if (!disk.readLink(final.name, target)) {
      failure.error = disk.lastError();
      return false;
    }
    final.direct = final.direct || underDevices(target);
    final.name = !target.empty() && target[0] == '/' ? target : directoryPart(final.name) + target;
  }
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
  return std::strerror(error);
}

bool openOutput(Disk& disk, const std::string& name, bool inPlace, OutputFile& output,
                Failure& failure) {
  FinalFile final;
  if (!findFinalFile(disk, name, final, failure)) return false;
  const FileInfo& old = final.info;
  if (inPlace && old.exists && !old.isRegular) {
    failure.error = Failure::kNotRegular;
    return false;
  }
  if (!inPlace && (final.direct || (old.exists && !old.isRegular))) {
    return openDirectly(disk, name, output, failure);
  }
  if (!inPlace && old.exists && !disk.canWrite(final.name)) {
    failure.error = disk.lastError();
    return false;
  }
  output.finalName = final.name;
  std::string prefix = inPlace ? kInPlacePrefix : lastComponent(final.name) + ".";
  output.handle =
      disk.createTemporary(directoryOf(final.name), prefix,
                           old.exists ? kPrivateMode : kNewFileMode, output.temporaryName);
  if (output.handle < 0) {
    failure.error = disk.lastError();
    output.temporaryName.clear();
    return false;
  }
  if (old.exists && !keepOwnerAndMode(disk, output.handle, old, failure)) {
    abandonOutput(disk, output);
    return false;
  }
  return true;
}

bool closeOutput(Disk& disk, OutputFile& output, Failure& failure) {
  bool synced = output.temporaryName.empty() || disk.sync(output.handle);
  if (!synced) failure.error = disk.lastError();
  bool closed = disk.close(output.handle);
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
  if (output.handle >= 0) disk.close(output.handle);
  output.handle = -1;
  if (!output.temporaryName.empty()) disk.unlink(output.temporaryName);
  output.temporaryName.clear();
}

}  // namespace korsweep
