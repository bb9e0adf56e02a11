// Disk on the real file system.
#pragma once

#include "cleaner/disk.h"

namespace korsweep {

// Implements Disk with one thin method per operation over POSIX calls. Handles are plain file
// descriptors that the caller owns: the class declares no fields and no destructor that closes
// them, so a handle opened or created here must be passed to close once.
class PosixDisk : public Disk {
 public:
  int openForReading(const std::string& name) override;
  int createForWriting(const std::string& name) override;
  int createRegularFile(const std::string& name) override;
  ssize_t read(int handle, char* buffer, std::size_t size) override;
  ssize_t write(int handle, const char* data, std::size_t size) override;
  bool close(int handle) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool unlink(const std::string& name) override;
  bool stat(const std::string& name, bool followLinks, FileInfo& info) override;
  bool fstat(int handle, FileInfo& info) override;
  bool chmod(int handle, unsigned permissions) override;
  bool isTerminal(int handle) override;
};

}  // namespace korsweep
