#include "comparer/reading/memory_disk.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace korven {

FileIdentity MemoryDisk::identityOf(const std::string& name) const {
  if (!files.count(name)) return {};
  return {true, devices.count(name) == 0, 1, std::hash<std::string>{}(name)};
}

bool MemoryDisk::fault(Operation operation) {
  if (faultOn != Operation::Any && faultOn != operation) return false;
  ++operations;
  bool hit = failAt != 0 && (operations == failAt || (failFromThereOn && operations > failAt));
  if (hit) {
    faultMet = true;
    faultedKinds |= 1u << static_cast<int>(operation);
  }
  return hit;
}

MemoryDisk::Open* MemoryDisk::handle(int number) {
  if (number < 2 || static_cast<size_t>(number) >= open_.size()) return nullptr;
  Open& entry = open_[static_cast<size_t>(number)];
  return entry.inUse ? &entry : nullptr;
}

int MemoryDisk::openForReading(const char* name) {
  if (fault(Operation::Open) || !files.count(name)) return -1;
  open_.push_back({name, 0, false, true});
  return static_cast<int>(open_.size() - 1);
}

int MemoryDisk::createForWriting(const char* name) {
  if (fault(Operation::Create)) return -1;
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
  if (fault(Operation::Read) || !entry || entry->writing) return -1;
  const std::string& content = files[entry->name];
  // Small reads, so that lines cross buffer boundaries as they do on a real disk now and then.
  size_t count =
      std::min({size, content.size() - std::min(entry->offset, content.size()), size_t{4096}});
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
  if (fault(Operation::Write) || !entry || !entry->writing) return false;
  files[entry->name].append(data, size);
  return true;
}

bool MemoryDisk::seekTo(int number, int64_t offset) {
  Open* entry = handle(number);
  if (fault(Operation::Seek) || !entry || offset < 0) return false;
  entry->offset = static_cast<size_t>(offset);
  return true;
}

bool MemoryDisk::close(int number) {
  Open* entry = handle(number);
  bool failed = fault(Operation::Close);
  if (!entry) return false;
  entry->inUse = false;
  return !failed;
}

bool MemoryDisk::remove(const char* name) {
  if (fault(Operation::Remove)) return false;
  if (devices.count(name)) {
    ++devicesRemoved;
    return true;
  }
  return files.erase(name) == 1;
}

FileIdentity MemoryDisk::identify(const char* name) {
  if (fault(Operation::Stat)) return {};
  return identityOf(name);
}

FileIdentity MemoryDisk::identifyHandle(int number) {
  if (number == kStandardInput || number == kStandardOutput) return {true, false, 0, 0};
  Open* entry = handle(number);
  if (fault(Operation::Stat) || !entry) return {};
  return identityOf(entry->name);
}

}  // namespace korven
