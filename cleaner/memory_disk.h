// Disk in memory, for tests and fuzzing. Names are plain keys: there are no directories
// to walk and no paths to resolve, beyond symbolic links from one key to another. Any
// operation can be made to fail, and transfers can be cut short as on a pipe.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cleaner/disk.h"

namespace korsweep {

class MemoryDisk : public Disk {
 public:
  enum class Operation { Any, Open, Read, Write, Close, Rename, Unlink, Stat, Chmod };

  MemoryDisk();

  void addFile(const std::string& name, const std::string& content, unsigned permissions = 0644);
  void addDirectory(const std::string& name);
  void addSymlink(const std::string& name, const std::string& target);
  void addHardLink(const std::string& name, const std::string& existing);
  // A character device: writes fail like /dev/full's, or are kept for inspection.
  void addDevice(const std::string& name, bool writesFail);

  bool exists(const std::string& name) const;
  std::string content(const std::string& name) const;  // empty when missing
  unsigned permissions(const std::string& name) const;
  std::vector<std::string> names() const;
  int openHandles() const;  // not counting standard input and output

  void setInput(const std::string& input);
  // Standard output is then a terminal.
  void setTerminal(bool terminal) { terminal_ = terminal; }
  const std::string& output() const;

  // The nth call (counting from 1) of the operation fails; Any counts every call.
  void failAt(Operation operation, unsigned nth);
  // Every call of the operation on the file of this name fails; a handle has the name it
  // was opened by.
  void failOn(Operation operation, const std::string& name);
  unsigned calls(Operation operation) const;
  // Counts operations on named files only (not standard input or output) of the given kind,
  // or of every kind with Any, from 1: number nth fails, and with fromThereOn every one after.
  void failFileOperation(Operation operation, unsigned nth, bool fromThereOn);
  unsigned fileOperations() const { return fileCalls_; }
  bool faultMet() const { return faultMet_; }
  // The operations that failFileOperation counts, in order, with their file's name.
  const std::vector<std::pair<Operation, std::string>>& fileTrace() const { return fileTrace_; }
  // Whether a fault set by failFileOperation hit an operation of this kind.
  bool faultMetOn(Operation operation) const {
    return (faultedKinds_ >> static_cast<int>(operation)) & 1;
  }
  // At most this many bytes move in one read or write.
  void limitTransfer(std::size_t bytes) { transferLimit_ = bytes; }

  bool isTerminal(int handle) override { return terminal_ && handle == kStandardOutput; }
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

 private:
  enum class Kind { Regular, Directory, Symlink, Device };
  struct Node {
    Kind kind = Kind::Regular;
    std::string data;  // contents, or a link's target
    unsigned permissions = 0644;
    bool writesFail = false;
    std::uint64_t inode = 0;
  };
  struct OpenFile {
    std::shared_ptr<Node> node;
    std::string name;
    std::size_t position = 0;
    bool readable = false;
    bool writable = false;
  };
  static constexpr int kOperations = 9;

  bool fails(Operation operation, const std::string& name);
  bool fileFault(Operation operation, const std::string& name);
  bool fails(Operation operation, int handle);
  std::shared_ptr<Node> makeNode(Kind kind);
  std::shared_ptr<Node> find(const std::string& name, bool followLinks) const;
  std::string resolveName(const std::string& name) const;
  int openNode(std::shared_ptr<Node> node, const std::string& name, bool readable, bool writable);
  OpenFile* handleFile(int handle);

  std::map<std::string, std::shared_ptr<Node>> nodes_;
  std::vector<OpenFile> handles_;
  std::vector<std::pair<Operation, unsigned>> faults_;
  std::vector<std::pair<Operation, std::string>> namedFaults_;
  unsigned calls_[kOperations] = {};
  Operation fileFaultOn_ = Operation::Any;
  unsigned fileFaultAt_ = 0;
  bool fileFaultFromThereOn_ = false;
  unsigned fileCalls_ = 0;
  bool faultMet_ = false;
  unsigned faultedKinds_ = 0;
  bool terminal_ = false;
  std::vector<std::pair<Operation, std::string>> fileTrace_;
  std::size_t transferLimit_ = 0;
  std::uint64_t nextInode_ = 1;
};

}  // namespace korsweep
