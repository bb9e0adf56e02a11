// Where an output named on the command line is written. A regular file, or a name with no file
// yet, is replaced through a temporary file beside the file its links lead to; a device, FIFO
// or directory, and any name under /dev/ or /proc/, is written directly.
#pragma once

#include <string>

#include "comparer/files/disk.h"

namespace korven {

struct OutputTarget {
  std::string name;       // as typed
  std::string finalFile;  // the name the links lead to; the name itself when it is no link
  std::string directory;  // of finalFile
  std::string lastComponent;
  bool direct = false;
  FileInfo existing;  // of finalFile; exists is false when there is none yet
};

// 0, or the error number of why the name cannot be looked at.
int findOutputTarget(Disk& disk, const std::string& name, OutputTarget& target);

// Whether two targets end in the same file.
bool sameFinalFile(const OutputTarget& a, const OutputTarget& b);

}  // namespace korven
