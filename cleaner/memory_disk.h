// Disk in memory, for tests and fuzzing. Names are plain keys: a name "d/x" lies in the
// directory "d" only as far as creating temporary files goes, and symbolic links lead from one
// key to another. Any operation can be made to fail with a chosen error number, and transfers
// can be cut short as on a pipe.
#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cleaner/disk.h"

namespace korsweep {

class MemoryDisk : public Disk {
 public:
  // The kinds of operation that faults and counts tell apart. Open opens for reading; Create
  // opens for writing, a temporary file or the name itself; Stat is stat and fstat. No
  // operation here seeks: Seek is never counted.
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
  static constexpr uid_t kUser = 1000;
  static constexpr gid_t kGroup = 1000;

  MemoryDisk();

  void addFile(const std::string& name, const std::string& content, unsigned mode = 0644,
               uid_t owner = kUser, gid_t group = kGroup);
  void addDirectory(const std::string& name, unsigned mode = 0755, uid_t owner = kUser);
  void addSymlink(const std::string& name, const std::string& target, uid_t owner = kUser);
  void addHardLink(const std::string& name, const std::string& existing);
  // A character device: writes fail like /dev/full's, or are kept for inspection.
  void addDevice(const std::string& name, bool writesFail);
  // The process's user and group; user 0 may do anything.
  void setIdentity(uid_t user, gid_t group);
  // An extended attribute of a file; a directory's default ACL, which a file created in it
  // takes as its access ACL.
  void setAttribute(const std::string& name, const std::string& attribute,
                    const std::string& value);
  void setDefaultAcl(const std::string& directory, const std::string& acl);
  std::map<std::string, std::string> attributes(const std::string& name) const;
  // Replaces a file's content and moves its modification time on, as another writer would.
  void change(const std::string& name, const std::string& content);
  // Called before every operation on a named file: a test changes a file there while the run
  // reads it.
  std::function<void(Operation, const std::string&)> beforeOperation;
  void setNameMax(std::size_t bytes) { nameMax_ = bytes; }

  bool exists(const std::string& name) const;
  std::string content(const std::string& name) const;  // empty when missing
  unsigned mode(const std::string& name) const;
  uid_t owner(const std::string& name) const;
  gid_t group(const std::string& name) const;
  std::vector<std::string> names() const;
  int openHandles() const;  // not counting standard input and output
  // The six characters of the nth temporary name (from 0) that createTemporary tries.
  static std::string temporaryLetters(unsigned nth);

  void setInput(const std::string& input);
  // Standard output is then a terminal.
  void setTerminal(bool terminal) { terminal_ = terminal; }
  const std::string& output() const;

  // Operations on named files (not standard input or output) of the kind, or of every kind
  // with Any, are counted from 1: number nth fails, and with fromThereOn every one after it.
  void failAt(Operation operation, unsigned nth, bool fromThereOn);
  unsigned operations() const { return operations_; }
  bool faultMet() const { return faultMet_; }
  // Whether the fault of failAt hit an operation of this kind.
  bool faultMetOn(Operation operation) const {
    return (faultedKinds_ >> static_cast<int>(operation)) & 1;
  }
  // The operations that failAt counts, in order, with their file's name: trace()[n - 1] is
  // operation n.
  const std::vector<std::pair<Operation, std::string>>& trace() const { return trace_; }
  // The error number an injected failure gives; EIO at first.
  void setFaultError(int error) { faultError_ = error; }

  // Faults by call rather than by file operation: calls of standard input and output count too.
  // The nth call (counting from 1) of the operation fails; Any counts every call.
  void failCall(Operation operation, unsigned nth);
  // Every call of the operation on the file of this name fails; a handle has the name it
  // was opened by.
  void failOn(Operation operation, const std::string& name);
  unsigned calls(Operation operation) const;
  // The nth call of the operation throws std::bad_alloc, as an allocation in it would.
  void runOutOfMemoryAt(Operation operation, unsigned nth) {
    outOfMemoryOn_ = operation;
    outOfMemoryAt_ = nth;
  }
  // At most this many bytes move in one read or write.
  void limitTransfer(std::size_t bytes) { transferLimit_ = bytes; }

  bool isTerminal(int handle) override { return terminal_ && handle == kOutputHandle; }
  int openForReading(const std::string& name) override;
  int openForWriting(const std::string& name) override;
  int createTemporary(const std::string& directory, const std::string& prefix, unsigned mode,
                      std::string& name) override;
  ssize_t read(int handle, char* buffer, std::size_t size) override;
  ssize_t write(int handle, const char* data, std::size_t size) override;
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
  // Standard input and output.
  bool openAtStart(int descriptor) override {
    return descriptor == kInputHandle || descriptor == kOutputHandle;
  }
  std::size_t nameMax(const std::string&) override { return nameMax_; }
  uid_t effectiveUser() override { return user_; }
  bool listAttributes(const std::string& name, std::string& names) override;
  bool getAttribute(const std::string& name, const std::string& attribute,
                    std::string& value) override;
  bool setAttribute(int handle, const std::string& attribute, const std::string& value) override;
  bool removeAttribute(int handle, const std::string& attribute) override;
  int lastError() override { return error_; }
  int standardInput() override { return kInputHandle; }
  int standardOutput() override { return kOutputHandle; }

 private:
  // Standard input and output are the first two handles, open from the start.
  static constexpr int kInputHandle = 0;
  static constexpr int kOutputHandle = 1;
  enum class Kind { Regular, Directory, Symlink, Device };
  struct Node {
    Kind kind = Kind::Regular;
    std::string data;  // contents, or a link's target
    unsigned mode = 0644;
    uid_t owner = kUser;
    gid_t group = kGroup;
    bool writesFail = false;
    std::uint64_t inode = 0;
    std::int64_t modified = 0;
    std::map<std::string, std::string> attributes;
    std::string defaultAcl;  // of a directory
  };
  struct OpenFile {
    std::shared_ptr<Node> node;
    std::string name;
    std::size_t position = 0;
    bool readable = false;
    bool writable = false;
  };

  bool fails(Operation operation, const std::string& name);
  bool fileFault(Operation operation, const std::string& name);
  bool fails(Operation operation, int handle);
  // Sets the error number; returns `result`.
  template <typename T>
  T failWith(int error, T result) {
    error_ = error;
    return result;
  }
  std::shared_ptr<Node> makeNode(Kind kind);
  std::shared_ptr<Node> find(const std::string& name, bool followLinks) const;
  std::string resolveName(const std::string& name) const;
  int openNode(std::shared_ptr<Node> node, const std::string& name, bool readable, bool writable);
  OpenFile* handleFile(int handle);
  FileInfo describe(const Node& node) const;

  std::map<std::string, std::shared_ptr<Node>> nodes_;
  std::vector<OpenFile> handles_;
  std::vector<std::pair<Operation, unsigned>> faults_;
  std::vector<std::pair<Operation, std::string>> namedFaults_;
  unsigned calls_[kOperationKinds] = {};
  Operation faultOn_ = Operation::Any;
  unsigned failAt_ = 0;
  bool failFromThereOn_ = false;
  unsigned operations_ = 0;
  bool faultMet_ = false;
  unsigned faultedKinds_ = 0;
  bool terminal_ = false;
  std::vector<std::pair<Operation, std::string>> trace_;
  std::size_t transferLimit_ = 0;
  std::uint64_t nextInode_ = 1;
  unsigned nextTemporary_ = 0;
  Operation outOfMemoryOn_ = Operation::Any;
  unsigned outOfMemoryAt_ = 0;
  uid_t user_ = kUser;
  gid_t group_ = kGroup;
  int faultError_ = EIO;
  int error_ = 0;
  std::size_t nameMax_ = 255;
};

}  // namespace korsweep
