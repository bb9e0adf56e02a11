// Where an output named on the command line is written. A regular file, or a name with no file
// yet, is replaced through a temporary file beside the file its links lead to; a device, FIFO
// or directory, and any name under /dev/ or /proc/, is written directly; a name of a descriptor
// open at the start (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is written through it.
#pragma once

#include <string>
#include <string_view>

#include "comparer/files/disk.h"

namespace korven {

struct OutputTarget {
  std::string name;       // as typed
  std::string finalFile;  // the name the links lead to; the name itself when it is no link
  std::string directory;  // of finalFile
  std::string lastComponent;
  bool direct = false;
  int descriptor = -1;     // the descriptor the name stands for, or -1
  FileInfo existing;       // the file written to; exists is false when there is none yet
  FileInfo directoryInfo;  // of directory, when written through a temporary file
};

// 0, or the error number of why that output cannot be opened: the name cannot be looked at, is
// empty (ENOENT), names a descriptor not open at the start (EBADF), leads through a link that a
// sticky directory protects (EACCES), or is a file there that may not be replaced (EPERM).
int findOutputTarget(Disk& disk, const std::string& name, OutputTarget& target);

// Whether two targets end in the same file: the same file, or for files not there yet the same
// last component in the same directory, however its name is spelled.
bool sameFinalFile(const OutputTarget& a, const OutputTarget& b);

// The descriptor a name stands for (/dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N), or -1.
int descriptorNamed(std::string_view name);

}  // namespace korven
