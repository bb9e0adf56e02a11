#include "comparer/files/output_target.h"

#include <cerrno>

namespace korven {

namespace {

bool isSystemName(const std::string& name) {
  return name.rfind("/dev/", 0) == 0 || name.rfind("/proc/", 0) == 0;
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

}  // namespace

int findOutputTarget(Disk& disk, const std::string& name, OutputTarget& target) {
  target = OutputTarget{};
  target.name = name;
  target.finalFile = name;
  target.direct = isSystemName(name);
  constexpr int kMostLinks = 40;
  for (int links = 0; !target.direct; ++links) {
    FileInfo info;
    if (!disk.stat(target.finalFile, false, info)) {
      if (disk.lastError() != ENOENT) return disk.lastError();
      break;  // a name with no file yet, or a link that leads nowhere yet: created
    }
    if (!info.isLink) {
      target.existing = info;
      target.direct = !info.isRegular;
      break;
    }
    std::string text;
    if (links == kMostLinks) return ELOOP;
    if (!disk.readLink(target.finalFile, text)) return disk.lastError();
    if (isSystemName(text)) {
      target.direct = true;
      break;
    }
    std::string directory = directoryOf(target.finalFile);
    target.finalFile = text[0] == '/' || directory == "." ? text : directory + "/" + text;
  }
  target.directory = directoryOf(target.finalFile);
  target.lastComponent = lastComponentOf(target.finalFile);
  return 0;
}

bool sameFinalFile(const OutputTarget& a, const OutputTarget& b) {
  if (a.directory == b.directory && a.lastComponent == b.lastComponent) return true;
  return sameFile(a.existing, b.existing);
}

}  // namespace korven
