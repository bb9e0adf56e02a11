// Files held in memory, with a fault that can be set on any operation: tests make the Nth
// open, read, write, seek, close, remove or stat fail, and fuzz targets run without a disk.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "comparer/reading/disk.h"

namespace korven {

class MemoryDisk final : public Disk {
 public:
  std::map<std::string, std::string> files;
  std::string input;   // standard input
  std::string output;  // standard output
  bool terminal = false;
  // Names of non-regular files (a terminal, a null device): written to like any file, but a run
  // must never remove them; a removal that happens all the same is counted, and the name kept.
  std::set<std::string> devices;
  int devicesRemoved = 0;

  enum class Operation { Any, Open, Create, Read, Write, Seek, Close, Remove, Stat };

  // Operations on named files (not standard input or output) of the kind faultOn are counted
  // from 1; the fault hits operation number failAt, or every one from it on with failFromThereOn.
  Operation faultOn = Operation::Any;
  uint64_t failAt = 0;
  bool failFromThereOn = false;
  uint64_t operations = 0;
  bool faultMet = false;
  // Whether the fault hit an operation of this kind.
  bool faultMetOn(Operation operation) const {
    return (faultedKinds >> static_cast<int>(operation)) & 1;
  }
  unsigned faultedKinds = 0;
  // Every counted operation in order, with the name of its file: trace[n - 1] is operation n.
  std::vector<std::pair<Operation, std::string>> trace;
  // At most this many bytes come back from one read, so that lines cross read boundaries.
  size_t readSize = 4096;

  int openForReading(const char* name) override;
  int createForWriting(const char* name) override;
  long readSome(int handle, char* buffer, size_t size) override;
  bool writeAll(int handle, const char* data, size_t size) override;
  bool seekTo(int handle, int64_t offset) override;
  bool close(int handle) override;
  bool remove(const char* name) override;
  FileIdentity identify(const char* name) override;
  FileIdentity identifyHandle(int handle) override;
  int standardInput() override { return kStandardInput; }
  int standardOutput() override { return kStandardOutput; }
  bool isTerminal(int handle) override { return terminal && handle == kStandardOutput; }

 private:
  static constexpr int kStandardInput = 0;
  static constexpr int kStandardOutput = 1;
  struct Open {
    std::string name;
    size_t offset = 0;
    bool writing = false;
    bool inUse = false;
  };

  bool fault(Operation operation, const std::string& name);
  FileIdentity identityOf(const std::string& name) const;
  Open* handle(int number);

  std::vector<Open> open_ = std::vector<Open>(2);
  size_t inputOffset_ = 0;
};

}  // namespace korven
