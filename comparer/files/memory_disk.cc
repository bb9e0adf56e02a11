/*
 * Keeps a whole file system in maps keyed by the name as it is spelled, so a file's content, mode,
 * owner, times and attributes are separate entries that share one key. Operations on names and on
 * opened handles pass through fault() before they change a map, so an injected failure leaves the
 * files as they were; close is the exception and releases its handle first. A handle is an index
 * into open_ that carries a name and an offset, and its content is looked up again by that name at
 * each read or write. Failures leave their error number in error, and the standard streams bypass
 * handles and faults.
 */
#include "comparer/files/memory_disk.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace korven {

namespace {

// Gives "a" for "a/b", "/" for "/x" and "." for a bare "x"; callers treat "." as a directory that
// needs no entry in directories.
std::string directoryOf(const std::string& name) {
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

}  // namespace

// Does not go through fault(), so a beforeOperation callback can call it without recursion or
// shifting the operation count. A name without a time starts from 0, so its first change sets the
// time to one second in nanoseconds.
void MemoryDisk::change(const std::string& name, const std::string& content) {
  files[name] = content;
  modified[name] += 1000000000;
}

// Only the whole name is looked up in links, so a link standing for a directory in the middle of a
// path is not followed.
std::string MemoryDisk::resolve(const std::string& name) const {
  std::string at = name;
  // The limit ends a cycle of links: after 40 hops the name reached is returned although it is
  // still a link.
  for (int hops = 0; hops < 40; ++hops) {
    auto link = links.find(at);
    if (link == links.end()) return at;
    const std::string& text = link->second;
    std::string directory = directoryOf(at);
    // A relative text counts from the link's own directory: "d/l" with the text "x" leads to
    // "d/x". Nothing is normalized, so "../x" there gives "d/../x", which must be a key in that
    // very spelling to be found.
    at = text.front() == '/' || directory == "." ? text : directory + "/" + text;
  }
  return at;
}

// Does not follow links; callers that want the target resolve the name first. A missing name comes
// back as a default FileInfo, which stat and fstat turn into ENOENT.
FileInfo MemoryDisk::infoOf(const std::string& name) const {
  FileInfo info;
  bool file = files.count(name) != 0;
  if (!file && !directories.count(name) && name != "." && name != "/") return info;
  info.exists = true;
  info.isRegular = file && !devices.count(name);
  info.isDirectory = !file;
  info.device = 1;
  // Derived from the name alone, so a name keeps its inode when its content is replaced, and a
  // renamed file takes the inode of its new name.
  info.inode = std::hash<std::string>{}(name);
  info.size = file ? files.at(name).size() : 0;
  auto time = modified.find(name);
  info.modifiedNanoseconds = time == modified.end() ? 0 : time->second;
  auto mode = modes.find(name);
  info.mode = mode == modes.end() ? 0644 : mode->second;
  auto owner = owners.find(name);
  info.owner = owner == owners.end() ? user : owner->second.first;
  info.group = owner == owners.end() ? userGroup : owner->second.second;
  return info;
}

// Returns true when the caller must fail, with error already set. The callback runs before the
// filter on the kind, and before the caller looks at the file's content, so a change made there is
// what the operation sees.
bool MemoryDisk::fault(Operation operation, const std::string& name) {
  if (beforeOperation) beforeOperation(operation, name);
  if (faultOn_ != Operation::Any && faultOn_ != operation) return false;
  // Counting and tracing go on when failAt_ is 0 and nothing can fail, so a run without faults
  // shows how many operations there are to fail. With failAt_ 3, operation 3 is hit, and 4 onwards
  // only with failFromThereOn_.
  ++operations;
  trace.emplace_back(operation, name);
  bool hit = failAt_ != 0 && (operations == failAt_ || (failFromThereOn_ && operations > failAt_));
  if (!hit) return false;
  // Must be read before faultMet is set. A first fault on a kind that cannot throw uses up the
  // chance, and later faults return errors as well.
  bool first = !faultMet;
  faultMet = true;
  faultedKinds |= 1u << static_cast<int>(operation);
  error = faultError;
  bool mayThrow = operation == Operation::Open || operation == Operation::Create ||
                  operation == Operation::Read || operation == Operation::Write;
  if (faultThrows && first && mayThrow) throw std::bad_alloc();
  return true;
}

// The pointer is into open_ and holds only until the next openHandle, whose push_back may move the
// entries.
MemoryDisk::Open* MemoryDisk::handle(int number) {
  if (number <= kStandardError || static_cast<size_t>(number) >= open_.size()) return nullptr;
  Open& entry = open_[static_cast<size_t>(number)];
  return entry.inUse ? &entry : nullptr;
}

// Entries are appended and numbers are not reused, so a closed number keeps failing with EBADF.
// The three placeholders open_ starts with make 3 the first number given out.
int MemoryDisk::openHandle(const std::string& name, bool writing) {
  open_.push_back({name, 0, writing, true});
  return static_cast<int>(open_.size() - 1);
}

int MemoryDisk::openForReading(const std::string& name) {
  // The fault sees the name as the caller gave it; later reads on the handle are traced under the
  // resolved name.
  if (fault(Operation::Open, name)) return -1;
  std::string target = resolve(name);
  if (directories.count(target)) return failHandle(EISDIR);
  if (!files.count(target)) return failHandle(ENOENT);
  return openHandle(target, false);
}

int MemoryDisk::openForWriting(const std::string& name) {
  if (fault(Operation::Create, name)) return -1;
  std::string target = resolve(name);
  if (directories.count(target) || target == ".") return failHandle(EISDIR);
  if (files.count(target) && readOnly.count(target)) return failHandle(EACCES);
  if (!directories.count(directoryOf(target)) && directoryOf(target) != ".") {
    return failHandle(ENOENT);
  }
  // A device keeps what was written to it before, while any other file is created or emptied here.
  if (!devices.count(target)) files[target].clear();
  return openHandle(target, true);
}

int MemoryDisk::createTemporary(const std::string& directory, const std::string& prefix,
                                unsigned mode, std::string& name) {
  std::string base = nameInDirectory(directory, prefix);
  // Pads the counter to five digits: 7 gives "T00007" and 123456 gives "T123456". Taken names are
  // skipped, and the name is settled before fault() because the trace needs it.
  do {
    std::string letters = std::to_string(++temporaries_);
    name = base + "T" + std::string(5 - std::min<size_t>(5, letters.size()), '0') + letters;
  } while (files.count(name) || links.count(name));
  if (fault(Operation::Create, name)) return -1;
  if (directory != "." && !directories.count(directory)) return failHandle(ENOENT);
  files[name].clear();
  // For example, 0666 with a umask of 022 gives 0644.
  modes[name] = mode & ~umask & 07777;
  if (auto inherited = defaultAcls.find(directory); inherited != defaultAcls.end()) {
    attributes[name]["system.posix_acl_access"] = inherited->second;
  }
  return openHandle(name, true);
}

int MemoryDisk::createUnnamedTemporary() {
  std::string name = "(unnamed " + std::to_string(++unnamed_) + ")";
  if (fault(Operation::Create, name)) return -1;
  files[name].clear();
  int number = openHandle(name, true);
  // Marks the entry openHandle has just appended, which lets read() accept this writing handle and
  // makes close() drop the content.
  open_.back().unnamed = true;
  return number;
}

ssize_t MemoryDisk::read(int number, char* buffer, size_t size) {
  if (number == kStandardInput) {
    size_t count = std::min(size, input.size() - inputOffset_);
    std::memcpy(buffer, input.data() + inputOffset_, count);
    inputOffset_ += count;
    return static_cast<ssize_t>(count);
  }
  Open* entry = handle(number);
  if (!entry) return failHandle(EBADF);
  if (fault(Operation::Read, entry->name)) return -1;
  if (entry->writing && !entry->unnamed) return failHandle(EBADF);
  const std::string& content = files[entry->name];
  // The offset can lie past the end after a seek or when the file has shrunk since the last read.
  // The inner min keeps the unsigned subtraction from wrapping: 10 bytes at offset 15 leave 10 -
  // 10 = 0, read as the end of the file.
  size_t count =
      std::min({size, content.size() - std::min(entry->offset, content.size()), readSize});
  std::memcpy(buffer, content.data() + entry->offset, count);
  entry->offset += count;
  return static_cast<ssize_t>(count);
}

ssize_t MemoryDisk::write(int number, const char* data, size_t size) {
  if (number == kStandardOutput || number == kStandardError) {
    (number == kStandardOutput ? output : errors).append(data, size);
    return static_cast<ssize_t>(size);
  }
  Open* entry = handle(number);
  if (!entry) return failHandle(EBADF);
  if (fault(Operation::Write, entry->name)) return -1;
  if (!entry->writing) return failHandle(EBADF);
  // Appends whatever the offset is, so seek() affects reads only.
  files[entry->name].append(data, size);
  return static_cast<ssize_t>(size);
}

bool MemoryDisk::seek(int number, int64_t offset) {
  Open* entry = handle(number);
  if (!entry) return fail(EBADF);
  if (fault(Operation::Seek, entry->name)) return false;
  if (offset < 0) return fail(EINVAL);
  entry->offset = static_cast<size_t>(offset);
  return true;
}

bool MemoryDisk::sync(int number) {
  Open* entry = handle(number);
  if (!entry) return fail(EBADF);
  return !fault(Operation::Sync, entry->name);
}

bool MemoryDisk::close(int number) {
  Open* entry = handle(number);
  if (!entry) return fail(EBADF);
  // Released before the fault is asked for, so a close that reports failure has still closed the
  // handle, and a second close gives EBADF.
  entry->inUse = false;
  if (entry->unnamed) forget(entry->name);
  return !fault(Operation::Close, entry->name);
}

// Clears what is kept per file, so that a new file of the same name starts from the defaults.
// devices is left alone; rename() clears it itself for the name it replaces.
void MemoryDisk::forget(const std::string& name) {
  files.erase(name);
  links.erase(name);
  modes.erase(name);
  owners.erase(name);
  modified.erase(name);
  readOnly.erase(name);
  attributes.erase(name);
}

bool MemoryDisk::rename(const std::string& from, const std::string& to) {
  // Counted and traced under the new name, not the old one.
  if (fault(Operation::Rename, to)) return false;
  if (!files.count(from)) return fail(ENOENT);
  if (directories.count(to)) return fail(EISDIR);
  std::string content = std::move(files[from]);
  // Has to come before forget(from), which erases the mode, owner and time read here. The
  // moved-from content still has its key, so the file is still found; info.size is not used.
  FileInfo info = infoOf(from);
  auto kept = attributes.find(from);
  std::map<std::string, std::string> keptAttributes;
  if (kept != attributes.end()) keptAttributes = std::move(kept->second);
  forget(from);
  forget(to);
  devices.erase(to);
  files[to] = std::move(content);
  modes[to] = info.mode;
  owners[to] = {info.owner, info.group};
  modified[to] = info.modifiedNanoseconds;
  if (!keptAttributes.empty()) attributes[to] = std::move(keptAttributes);
  return true;
}

bool MemoryDisk::unlink(const std::string& name) {
  if (fault(Operation::Unlink, name)) return false;
  // Checked first, so removing a device succeeds for the caller and shows only in devicesRemoved.
  if (devices.count(name)) {
    ++devicesRemoved;
    return true;
  }
  if (!files.count(name) && !links.count(name)) return fail(ENOENT);
  forget(name);
  return true;
}

bool MemoryDisk::syncDirectory(const std::string& directory) {
  return !fault(Operation::SyncDirectory, directory);
}

bool MemoryDisk::stat(const std::string& name, bool followLinks, FileInfo& info) {
  info = FileInfo{};
  if (fault(Operation::Stat, name)) return false;
  if (!followLinks && links.count(name)) {
    info.exists = info.isLink = true;
    info.device = 1;
    info.inode = std::hash<std::string>{}(name);
    info.mode = 0777;
    auto owner = owners.find(name);
    info.owner = owner == owners.end() ? user : owner->second.first;
    info.group = owner == owners.end() ? userGroup : owner->second.second;
    return true;
  }
  info = infoOf(followLinks ? resolve(name) : name);
  // fail() returns false, so this is true for a name that exists and otherwise sets ENOENT.
  return info.exists || fail(ENOENT);
}

bool MemoryDisk::fstat(int number, FileInfo& info) {
  info = FileInfo{};
  if (number == kStandardInput || number == kStandardOutput) {
    info.exists = true;
    return true;
  }
  Open* entry = handle(number);
  if (!entry) return fail(EBADF);
  if (fault(Operation::Stat, entry->name)) return false;
  info = infoOf(entry->name);
  return info.exists || fail(ENOENT);
}

bool MemoryDisk::readLink(const std::string& name, std::string& target) {
  if (fault(Operation::ReadLink, name)) return false;
  auto link = links.find(name);
  // A missing name gets EINVAL too, the same as a name that is no link.
  if (link == links.end()) return fail(EINVAL);
  target = link->second;
  return true;
}

bool MemoryDisk::canWrite(const std::string& name) {
  if (fault(Operation::CanWrite, name)) return false;
  std::string target = resolve(name);
  // Only readOnly decides; the mode bits are not consulted.
  if (readOnly.count(target)) return fail(EACCES);
  return infoOf(target).exists || fail(ENOENT);
}

bool MemoryDisk::setMode(int number, unsigned mode) {
  Open* entry = handle(number);
  if (!entry) return fail(EBADF);
  if (fault(Operation::SetMode, entry->name)) return false;
  modes[entry->name] = mode & 07777;
  return true;
}

bool MemoryDisk::setOwner(int number, uid_t owner, gid_t group) {
  Open* entry = handle(number);
  if (!entry) return fail(EBADF);
  if (fault(Operation::SetOwner, entry->name)) return false;
  FileInfo info = infoOf(entry->name);
  uid_t newOwner = owner == static_cast<uid_t>(-1) ? info.owner : owner;
  gid_t newGroup = group == static_cast<gid_t>(-1) ? info.group : group;
  // With user and userGroup 1000, a file of 1000:50 may be given group 1000 or keep 50, but group
  // 60 gives EPERM. User 0 may set anything.
  if (user != 0 && (newOwner != info.owner || (newGroup != info.group && newGroup != userGroup))) {
    return fail(EPERM);
  }
  owners[entry->name] = {newOwner, newGroup};
  return true;
}

bool MemoryDisk::listAttributes(const std::string& name, std::string& names) {
  names.clear();
  if (fault(Operation::GetAttribute, name)) return false;
  std::string target = resolve(name);
  if (!infoOf(target).exists) return fail(ENOENT);
  if (auto found = attributes.find(target); found != attributes.end()) {
    // Each name ends in a null byte, the layout of listxattr; a file without attributes gives an
    // empty list and success.
    for (const auto& [attribute, value] : found->second) names += attribute + '\0';
  }
  return true;
}

bool MemoryDisk::getAttribute(const std::string& name, const std::string& attribute,
                              std::string& value) {
  value.clear();
  if (fault(Operation::GetAttribute, name)) return false;
  std::string target = resolve(name);
  if (!infoOf(target).exists) return fail(ENOENT);
  auto found = attributes.find(target);
  if (found == attributes.end() || !found->second.count(attribute)) return fail(ENODATA);
  value = found->second.at(attribute);
  return true;
}

bool MemoryDisk::setAttribute(int number, const std::string& attribute, const std::string& value) {
  Open* entry = handle(number);
  if (!entry) return fail(EBADF);
  if (fault(Operation::SetAttribute, entry->name)) return false;
  attributes[entry->name][attribute] = value;
  return true;
}

bool MemoryDisk::removeAttribute(int number, const std::string& attribute) {
  Open* entry = handle(number);
  if (!entry) return fail(EBADF);
  if (fault(Operation::SetAttribute, entry->name)) return false;
  // Removing an attribute that is not there succeeds. The file's entry goes together with its last
  // attribute.
  if (auto found = attributes.find(entry->name); found != attributes.end()) {
    found->second.erase(attribute);
    if (found->second.empty()) attributes.erase(found);
  }
  return true;
}

}  // namespace korven
