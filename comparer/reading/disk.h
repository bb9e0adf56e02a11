// Every file operation of the comparer goes through a Disk, so that a test can make any of
// them fail and a fuzz target can run a whole comparison on files held in memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korven {

struct FileIdentity {
  bool exists = false;
  bool regular = false;
  uint64_t device = 0;
  uint64_t inode = 0;
};

class Disk {
 public:
  virtual ~Disk() = default;

  // Handles are small non-negative numbers; -1 means the open failed.
  virtual int openForReading(const char* name) = 0;
  virtual int createForWriting(const char* name) = 0;
  // Bytes read, 0 at the end of the file, -1 on an error.
  virtual long readSome(int handle, char* buffer, size_t size) = 0;
  virtual bool writeAll(int handle, const char* data, size_t size) = 0;
  virtual bool seekTo(int handle, int64_t offset) = 0;
  virtual bool close(int handle) = 0;
  virtual bool remove(const char* name) = 0;
  virtual FileIdentity identify(const char* name) = 0;
  virtual FileIdentity identifyHandle(int handle) = 0;

  // Standard input and output as handles of this disk.
  virtual int standardInput() = 0;
  virtual int standardOutput() = 0;
  virtual bool isTerminal(int handle) = 0;
};

// The real file system.
Disk& systemDisk();

}  // namespace korven
