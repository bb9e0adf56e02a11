// Every file operation of the cleaner goes through Disk, so that tests can run it on
// files in memory and make any single operation fail.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace korsweep {

struct FileInfo {
  bool isRegular = false;
  bool isDirectory = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  unsigned permissions = 0;  // the mode's permission bits, 07777
};

class Disk {
 public:
  // Handles that are open from the start.
  static constexpr int kStandardInput = 0;
  static constexpr int kStandardOutput = 1;

  virtual ~Disk() = default;

  // Each open returns a handle, or -1.
  virtual int openForReading(const std::string& name) = 0;
  // Creates the file or empties it.
  virtual int createForWriting(const std::string& name) = 0;
  // Like createForWriting, but refuses a symbolic link and anything that is not a regular
  // file, before emptying it and without blocking on a pipe.
  virtual int createRegularFile(const std::string& name) = 0;

  // Bytes read, 0 at the end of the input, or -1.
  virtual ssize_t read(int handle, char* buffer, std::size_t size) = 0;
  // Bytes written (at least one), or -1.
  virtual ssize_t write(int handle, const char* data, std::size_t size) = 0;
  virtual bool close(int handle) = 0;

  // Replaces `to` if it exists.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  virtual bool unlink(const std::string& name) = 0;
  // With followLinks false, a symbolic link is described itself.
  virtual bool stat(const std::string& name, bool followLinks, FileInfo& info) = 0;
  virtual bool fstat(int handle, FileInfo& info) = 0;
  virtual bool chmod(int handle, unsigned permissions) = 0;
  // Whether the handle is a terminal that takes escape sequences.
  virtual bool isTerminal(int handle) = 0;
};

}  // namespace korsweep
