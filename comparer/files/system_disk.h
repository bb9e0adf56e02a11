// Disk on the real file system. Its temporary files are registered for the signal handler of
// run_surroundings.h from before they are created until they are renamed or removed.
#pragma once

#include "comparer/files/disk.h"

namespace korven {

// Handles are plain descriptors that the caller owns and gives back through close(); the object
// itself keeps only the last error. Methods that return a handle or a byte count give -1 on
// failure.
class SystemDisk final : public Disk {
 public:
  int openForReading(const std::string& name) override;
  int openForWriting(const std::string& name) override;
  // Sets `name` to the path it tried last, so it means something only when the handle is not
  // negative. The umask still narrows `mode`.
  int createTemporary(const std::string& directory, const std::string& prefix, unsigned mode,
                      std::string& name) override;
  int createUnnamedTemporary() override;
  ssize_t read(int handle, char* buffer, size_t size) override;
  ssize_t write(int handle, const char* data, size_t size) override;
  bool seek(int handle, int64_t offset) override;
  bool sync(int handle) override;
  bool close(int handle) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool unlink(const std::string& name) override;
  bool syncDirectory(const std::string& directory) override;
  // With followLinks false, a symbolic link is described itself rather than its target.
  bool stat(const std::string& name, bool followLinks, FileInfo& info) override;
  bool fstat(int handle, FileInfo& info) override;
  bool readLink(const std::string& name, std::string& target) override;
  bool canWrite(const std::string& name) override;
  bool setMode(int handle, unsigned mode) override;
  bool setOwner(int handle, uid_t owner, gid_t group) override;
  bool isTerminal(int handle) override;
  bool openAtStart(int descriptor) override;
  size_t nameMax(const std::string& directory) override;
  uid_t effectiveUser() override;
  bool listAttributes(const std::string& name, std::string& names) override;
  bool getAttribute(const std::string& name, const std::string& attribute,
                    std::string& value) override;
  bool setAttribute(int handle, const std::string& attribute, const std::string& value) override;
  // Succeeds also when there was no such attribute.
  bool removeAttribute(int handle, const std::string& attribute) override;
  int terminalColumns(int handle) override;
  // Ask right after a failure: a success does not reset it, and the next failure replaces it.
  int lastError() override { return error_; }
  int standardInput() override { return 0; }
  int standardOutput() override { return 1; }

 private:
  // Keeps errno as the reason of the failure; returns `result`.
  template <typename T>
  T failed(T result);

  // An errno value, 0 until something fails. It has no lock, so threads that share one object
  // could read each other's reason.
  int error_ = 0;
};

}  // namespace korven
