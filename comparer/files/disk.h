// Every file operation of the comparer goes through a Disk, so that a test can make any of
// them fail and a fuzz target can run a whole comparison on files held in memory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace korven {

struct FileInfo {
  bool exists = false;
  bool isRegular = false;
  bool isDirectory = false;
  bool isLink = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNanoseconds = 0;
  unsigned mode = 0;  // 07777
  uid_t owner = 0;
  gid_t group = 0;
};

// Whether both name one existing file.
inline bool sameFile(const FileInfo& a, const FileInfo& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// The name of `file` in `directory`, named as createTemporary and syncDirectory take it: the
// working directory "." adds nothing, so that its files keep short relative names.
inline std::string nameInDirectory(const std::string& directory, const std::string& file) {
  if (directory == ".") return file;
  return directory.back() == '/' ? directory + file : directory + "/" + file;
}

class Disk {
 public:
  virtual ~Disk() = default;

  // Handles are small non-negative numbers; -1 means the open failed, and lastError() why.
  // Never waits for the writer of a FIFO.
  virtual int openForReading(const std::string& name) = 0;
  // Opens the name itself for writing, creating or emptying it: for outputs that are not
  // written through a temporary file (devices, FIFOs, names under /dev/ or /proc/).
  virtual int openForWriting(const std::string& name) = 0;
  // Creates prefix + six random letters and digits in directory, exclusively and without
  // following a link, with the mode narrowed by the umask; name receives the whole name (see
  // nameInDirectory). The directory is named without a trailing '/', as syncDirectory takes it:
  // "." is the working directory, "/" the root.
  virtual int createTemporary(const std::string& directory, const std::string& prefix,
                              unsigned mode, std::string& name) = 0;
  // Creates a file for reading and writing that no name leads to, in $TMPDIR or else /tmp; it
  // is gone once closed, whatever ends the program.
  virtual int createUnnamedTemporary() = 0;
  // Bytes read, 0 at the end of the file, -1 on an error.
  virtual ssize_t read(int handle, char* buffer, size_t size) = 0;
  // Bytes written (at least one), or -1.
  virtual ssize_t write(int handle, const char* data, size_t size) = 0;
  virtual bool seek(int handle, int64_t offset) = 0;
  // Flushes the file's data to the disk.
  virtual bool sync(int handle) = 0;
  virtual bool close(int handle) = 0;
  // Replaces `to` if it exists.
  virtual bool rename(const std::string& from, const std::string& to) = 0;
  virtual bool unlink(const std::string& name) = 0;
  // Makes the renames in the directory last; "." is the working directory.
  virtual bool syncDirectory(const std::string& directory) = 0;
  // With followLinks false, a symbolic link is described itself. False when the name cannot
  // be looked at (info.exists stays false).
  virtual bool stat(const std::string& name, bool followLinks, FileInfo& info) = 0;
  virtual bool fstat(int handle, FileInfo& info) = 0;
  virtual bool readLink(const std::string& name, std::string& target) = 0;
  // Whether the process may write the existing file.
  virtual bool canWrite(const std::string& name) = 0;
  virtual bool setMode(int handle, unsigned mode) = 0;
  // owner or group may be -1: left as it is.
  virtual bool setOwner(int handle, uid_t owner, gid_t group) = 0;
  // Whether the handle is a terminal that takes escape sequences.
  virtual bool isTerminal(int handle) = 0;
  // Whether the descriptor was open when the program started: an output that names one
  // (/dev/fd/N) is written through it.
  virtual bool openAtStart(int descriptor) = 0;
  // The most bytes the last component of a name in the directory may have.
  virtual std::size_t nameMax(const std::string& directory) = 0;
  virtual uid_t effectiveUser() = 0;
  // Extended attributes (the access ACL is "system.posix_acl_access"), of the file a name
  // leads to. listAttributes gives every name, each followed by a NUL. getAttribute is false
  // with ENODATA when the file has no such attribute, or none at all can be had there;
  // removeAttribute succeeds then.
  virtual bool listAttributes(const std::string& name, std::string& names) = 0;
  virtual bool getAttribute(const std::string& name, const std::string& attribute,
                            std::string& value) = 0;
  virtual bool setAttribute(int handle, const std::string& attribute, const std::string& value) = 0;
  virtual bool removeAttribute(int handle, const std::string& attribute) = 0;
  // The terminal's width in columns: what it reports, else COLUMNS, else 80.
  virtual int terminalColumns(int handle) = 0;
  // The error number of the last operation that failed.
  virtual int lastError() = 0;

  // Standard input and output as handles of this disk.
  virtual int standardInput() = 0;
  virtual int standardOutput() = 0;
};

}  // namespace korven
