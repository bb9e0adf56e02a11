/*
 * Keeps files as strings in a map and hands out handles that are indices into a vector of open
 * records. A call that reaches a named file passes through fault(), which counts it, traces it and
 * decides whether it fails; standard input and output bypass that. Closed records stay in the
 * vector, so a handle number is not given out twice.
 */
#include "comparer/reading/memory_disk.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace korven {

FileIdentity MemoryDisk::identityOf(const std::string& name) const {
  if (!files.count(name)) return {};
  // The last value is a hash of the name, so a name keeps its identity from call to call.
  return {true, devices.count(name) == 0, 1, std::hash<std::string>{}(name)};
}

bool MemoryDisk::fault(Operation operation, const std::string& name) {
  if (faultOn != Operation::Any && faultOn != operation) return false;
  ++operations;
  trace.emplace_back(operation, name);
  // With failAt 3, operation 3 alone fails, or 3, 4, 5 and on with failFromThereOn. Zero turns
  // faults off while counting goes on, so a run without faults tells how many operations there are
  // to fail.
  bool hit = failAt != 0 && (operations == failAt || (failFromThereOn && operations > failAt));
  if (hit) {
    faultMet = true;
    faultedKinds |= 1u << static_cast<int>(operation);
  }
  return hit;
}

// The pointer leads into open_, so it lasts only until the next open or create grows the vector.
MemoryDisk::Open* MemoryDisk::handle(int number) {
  if (number < 2 || static_cast<size_t>(number) >= open_.size()) return nullptr;
  Open& entry = open_[static_cast<size_t>(number)];
  return entry.inUse ? &entry : nullptr;
}

int MemoryDisk::openForReading(const char* name) {
  // The fault check comes first, so opening a missing name is counted too.
  if (fault(Operation::Open, name) || !files.count(name)) return -1;
  open_.push_back({name, 0, false, true});
  return static_cast<int>(open_.size() - 1);
}

int MemoryDisk::createForWriting(const char* name) {
  if (fault(Operation::Create, name)) return -1;
  if (!devices.count(name)) files[name].clear();
  open_.push_back({name, 0, true, true});
  return static_cast<int>(open_.size() - 1);
}

long MemoryDisk::readSome(int number, char* buffer, size_t size) {
  if (number == kStandardInput) {
    size_t count = std::min(size, input.size() - inputOffset_);
    std::memcpy(buffer, input.data() + inputOffset_, count);
    inputOffset_ += count;
    return static_cast<long>(count);
  }
  Open* entry = handle(number);
  if (!entry || fault(Operation::Read, entry->name) || entry->writing) return -1;
  const std::string& content = files[entry->name];
  // The inner min keeps the subtraction from wrapping after a seek past the end: with 10 bytes and
  // offset 15, 10 - 10 leaves 0 to read.
  size_t count =
      std::min({size, content.size() - std::min(entry->offset, content.size()), readSize});
  std::memcpy(buffer, content.data() + entry->offset, count);
  entry->offset += count;
  return static_cast<long>(count);
}

bool MemoryDisk::writeAll(int number, const char* data, size_t size) {
  if (number == kStandardOutput) {
    output.append(data, size);
    return true;
  }
  Open* entry = handle(number);
  if (!entry || fault(Operation::Write, entry->name) || !entry->writing) return false;
  files[entry->name].append(data, size);
  return true;
}

bool MemoryDisk::seekTo(int number, int64_t offset) {
  Open* entry = handle(number);
  if (!entry || fault(Operation::Seek, entry->name) || offset < 0) return false;
  entry->offset = static_cast<size_t>(offset);
  return true;
}

bool MemoryDisk::close(int number) {
  Open* entry = handle(number);
  if (!entry) return false;
  bool failed = fault(Operation::Close, entry->name);
  // The handle is released even when the close fails, so a second close returns false and is not
  // counted.
  entry->inUse = false;
  return !failed;
}

bool MemoryDisk::remove(const char* name) {
  if (fault(Operation::Remove, name)) return false;
  if (devices.count(name)) {
    ++devicesRemoved;
    return true;
  }
  return files.erase(name) == 1;
}

FileIdentity MemoryDisk::identify(const char* name) {
  // A failed stat gives the same answer as a name that does not exist.
  if (fault(Operation::Stat, name)) return {};
  return identityOf(name);
}

FileIdentity MemoryDisk::identifyHandle(int number) {
  if (number == kStandardInput || number == kStandardOutput) return {true, false, 0, 0};
  Open* entry = handle(number);
  if (!entry || fault(Operation::Stat, entry->name)) return {};
  return identityOf(entry->name);
}

}  // namespace korven
