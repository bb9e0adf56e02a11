// The cleaned index's way to its final name. A regular file, or a name not there yet, is
// written through a temporary file created exclusively in the final file's directory (links
// followed), which takes the final name by a rename only once everything has been written and
// flushed to the disk; a failed run removes it and leaves the final name as it was. A device,
// FIFO or other file that is not regular, and any name under /dev/ or /proc/, is written
// directly; a name of a descriptor open at the start (/dev/stdout, /dev/fd/N, /proc/self/fd/N)
// is written through that descriptor, which is never opened again.
#pragma once

#include <string>
#include <string_view>

#include "cleaner/disk.h"

namespace korsweep {

// Why an output step failed: an error number, or one of the refusals below.
struct Failure {
  static constexpr int kNotRegular = -1;
  static constexpr int kThroughDevices = -2;  // an index to replace, named through /dev or /proc
  static constexpr int kChanged = -3;         // an index that another writer changed
  int error = 0;
  const char* reason() const;
};

struct OutputFile {
  std::string finalName;      // the file replaced at the end: the name with its links followed
  std::string temporaryName;  // empty when written directly
  int handle = -1;
  bool borrowed = false;  // a descriptor the program started with: never closed
};

// With inPlace, the output replaces the index file: its temporary file is always used and
// named "KORSWEEP." and six characters, and the permission to write the index is not asked;
// an index named through /dev or /proc is refused. Otherwise it is named after the final
// file's last component. A replacement gets the replaced file's owner, group, mode, access ACL
// and user attributes, as far as the process may give them.
bool openOutput(Disk& disk, const std::string& name, bool inPlace, OutputFile& output,
                Failure& failure);
// The descriptor a name stands for (/dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N, /proc/thread-self/fd/N), or -1.
int descriptorNamed(std::string_view name);

// Flushes a temporary file to the disk and closes the handle (closed in any case, unless it is
// borrowed).
bool closeOutput(Disk& disk, OutputFile& output, Failure& failure);
// Renames the closed temporary file onto the final name; the directory is then flushed too.
bool commitOutput(Disk& disk, OutputFile& output, Failure& failure);
// Closes the handle if open and removes the temporary file, if any; the final name stays as
// it was.
void abandonOutput(Disk& disk, OutputFile& output);

}  // namespace korsweep
