// Files held in memory, with a fault that can be set on any operation: tests make the Nth
// operation of a kind fail with a chosen error number (or throw std::bad_alloc), change a file
// between two operations, and fuzz targets run without a disk.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "comparer/files/disk.h"

namespace korven {

class MemoryDisk final : public Disk {
 public:
  std::map<std::string, std::string> files;
  // Symbolic links: name -> the link's text, resolved like a path relative to its directory.
  std::map<std::string, std::string> links;
  // Names of directories besides "." (any other name without a file is missing).
  std::set<std::string> directories;
  // Permission bits, owner and modification time of files that have them set; others are
  // 0644, owned by `user`, modified at 0.
  std::map<std::string, unsigned> modes;
  std::map<std::string, std::pair<uid_t, gid_t>> owners;
  std::map<std::string, int64_t> modified;
  // Existing files that the process may not write.
  std::set<std::string> readOnly;
  // The process: not root, so it may give a file its own group only.
  uid_t user = 1000;
  gid_t userGroup = 1000;
  unsigned umask = 022;
  std::string input;   // standard input
  std::string output;  // standard output
  std::string errors;  // standard error, handle 2
  bool terminal = false;
  // Names of non-regular files (a terminal, a null device): written to like any file, but a run
  // must never remove them; a removal that happens all the same is counted, and the name kept.
  std::set<std::string> devices;
  int devicesRemoved = 0;
  // Extended attributes by file name; a directory's default ACL, which a file created in it
  // takes as its access ACL.
  std::map<std::string, std::map<std::string, std::string>> attributes;
  std::map<std::string, std::string> defaultAcls;
  size_t nameMaxBytes = 255;
  int columns = 80;  // of the terminal

  // The kinds of operation that faults and counts tell apart. Open opens for reading; Create
  // opens for writing, a temporary file (named or unnamed) or the name itself; Stat is stat and
  // fstat.
  enum class Operation {
    Any,
    Open,
    Create,
    Read,
    Write,
    Seek,
    Sync,
    Close,
    Rename,
    Unlink,
    SyncDirectory,
    Stat,
    ReadLink,
    CanWrite,
    SetMode,
    SetOwner,
    GetAttribute,  // listing the attributes too
    SetAttribute,  // removing one too
  };
  static constexpr int kOperationKinds = 18;

  // Operations on named files (not standard input or output) of the kind, or of every kind
  // with Any, are counted from 1: number nth fails, and with fromThereOn every one after it.
  void failAt(Operation operation, uint64_t nth, bool fromThereOn) {
    faultOn_ = operation;
    failAt_ = nth;
    failFromThereOn_ = fromThereOn;
  }
  int faultError = EIO;
  // The first fault of an open, create, read or write throws std::bad_alloc instead, as a
  // failed allocation at that point would.
  bool faultThrows = false;
  uint64_t operations = 0;
  bool faultMet = false;
  // Whether the fault hit an operation of this kind.
  bool faultMetOn(Operation operation) const {
    return (faultedKinds >> static_cast<int>(operation)) & 1;
  }
  unsigned faultedKinds = 0;
  // The operations that failAt counts, in order, with their file's name: trace[n - 1] is
  // operation n.
  std::vector<std::pair<Operation, std::string>> trace;
  // Called before every operation on a named file, whatever failAt counts: a test changes a
  // file there while the run reads it (see change()).
  std::function<void(Operation, const std::string&)> beforeOperation;
  // At most this many bytes come back from one read, so that lines cross read boundaries.
  size_t readSize = 4096;
  // The error number of the last failure.
  int error = 0;

  // Replaces a file's content and moves its modification time on, as another writer would.
  void change(const std::string& name, const std::string& content);

  int openForReading(const std::string& name) override;
  int openForWriting(const std::string& name) override;
  int createTemporary(const std::string& directory, const std::string& prefix, unsigned mode,
                      std::string& name) override;
  // Held in files as "(unnamed N)" while it is open, and counted as a Create.
  int createUnnamedTemporary() override;
  ssize_t read(int handle, char* buffer, size_t size) override;
  ssize_t write(int handle, const char* data, size_t size) override;
  bool seek(int handle, int64_t offset) override;
  bool sync(int handle) override;
  bool close(int handle) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool unlink(const std::string& name) override;
  bool syncDirectory(const std::string& directory) override;
  bool stat(const std::string& name, bool followLinks, FileInfo& info) override;
  bool fstat(int handle, FileInfo& info) override;
  bool readLink(const std::string& name, std::string& target) override;
  bool canWrite(const std::string& name) override;
  bool setMode(int handle, unsigned mode) override;
  bool setOwner(int handle, uid_t owner, gid_t group) override;
  bool isTerminal(int handle) override { return terminal && handle == kStandardOutput; }
  // Standard input, output and error.
  bool openAtStart(int descriptor) override { return descriptor >= 0 && descriptor <= 2; }
  size_t nameMax(const std::string&) override { return nameMaxBytes; }
  uid_t effectiveUser() override { return user; }
  bool listAttributes(const std::string& name, std::string& names) override;
  bool getAttribute(const std::string& name, const std::string& attribute,
                    std::string& value) override;
  bool setAttribute(int handle, const std::string& attribute, const std::string& value) override;
  bool removeAttribute(int handle, const std::string& attribute) override;
  int terminalColumns(int) override { return columns; }
  int lastError() override { return error; }
  int standardInput() override { return kStandardInput; }
  int standardOutput() override { return kStandardOutput; }

 private:
  static constexpr int kStandardInput = 0;
  static constexpr int kStandardOutput = 1;
  static constexpr int kStandardError = 2;
  struct Open {
    std::string name;
    size_t offset = 0;
    bool writing = false;
    bool inUse = false;
    bool unnamed = false;  // read and written, and gone when closed
  };

  bool fault(Operation operation, const std::string& name);
  bool fail(int number) {
    error = number;
    return false;
  }
  int failHandle(int number) {
    error = number;
    return -1;
  }
  FileInfo infoOf(const std::string& name) const;
  // The name a chain of links leads to.
  std::string resolve(const std::string& name) const;
  Open* handle(int number);
  int openHandle(const std::string& name, bool writing);
  void forget(const std::string& name);

  Operation faultOn_ = Operation::Any;
  uint64_t failAt_ = 0;
  bool failFromThereOn_ = false;
  std::vector<Open> open_ = std::vector<Open>(3);
  size_t inputOffset_ = 0;
  uint64_t temporaries_ = 0;
  uint64_t unnamed_ = 0;
};

}  // namespace korven
