#include "cleaner/memory_disk.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korsweep {

namespace {
constexpr int kMaxLinkDepth = 8;
}

MemoryDisk::MemoryDisk() {
  handles_.resize(2);
  handles_[kStandardInput] = {makeNode(Kind::Device), "", 0, true, false};
  handles_[kStandardOutput] = {makeNode(Kind::Device), "", 0, false, true};
}

std::shared_ptr<MemoryDisk::Node> MemoryDisk::makeNode(Kind kind) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->inode = nextInode_++;
  return node;
}

void MemoryDisk::addFile(const std::string& name, const std::string& content,
                         unsigned permissions) {
  auto node = makeNode(Kind::Regular);
  node->data = content;
  node->permissions = permissions;
  nodes_[name] = node;
}

void MemoryDisk::addDirectory(const std::string& name) {
  auto node = makeNode(Kind::Directory);
  node->permissions = 0755;
  nodes_[name] = node;
}

void MemoryDisk::addSymlink(const std::string& name, const std::string& target) {
  auto node = makeNode(Kind::Symlink);
  node->data = target;
  node->permissions = 0777;
  nodes_[name] = node;
}

void MemoryDisk::addHardLink(const std::string& name, const std::string& existing) {
  nodes_[name] = nodes_.at(existing);
}

void MemoryDisk::addDevice(const std::string& name, bool writesFail) {
  auto node = makeNode(Kind::Device);
  node->writesFail = writesFail;
  node->permissions = 0666;
  nodes_[name] = node;
}

bool MemoryDisk::exists(const std::string& name) const {
  return nodes_.count(name) != 0;
}

std::string MemoryDisk::content(const std::string& name) const {
  auto node = find(name, false);
  return node ? node->data : std::string();
}

unsigned MemoryDisk::permissions(const std::string& name) const {
  auto node = find(name, false);
  return node ? node->permissions : 0;
}

std::vector<std::string> MemoryDisk::names() const {
  std::vector<std::string> result;
  for (const auto& entry : nodes_) result.push_back(entry.first);
  return result;
}

int MemoryDisk::openHandles() const {
  return static_cast<int>(std::count_if(handles_.begin() + 2, handles_.end(),
                                        [](const OpenFile& file) { return file.node != nullptr; }));
}

void MemoryDisk::setInput(const std::string& input) {
  handles_[kStandardInput].node->data = input;
  handles_[kStandardInput].position = 0;
}

const std::string& MemoryDisk::output() const {
  return handles_[kStandardOutput].node->data;
}

void MemoryDisk::failAt(Operation operation, unsigned nth) {
  faults_.emplace_back(operation, nth);
}

void MemoryDisk::failOn(Operation operation, const std::string& name) {
  namedFaults_.emplace_back(operation, name);
}

unsigned MemoryDisk::calls(Operation operation) const {
  return calls_[static_cast<int>(operation)];
}

void MemoryDisk::failFileOperation(Operation operation, unsigned nth, bool fromThereOn) {
  fileFaultOn_ = operation;
  fileFaultAt_ = nth;
  fileFaultFromThereOn_ = fromThereOn;
}

// Standard input and output have no name.
bool MemoryDisk::fileFault(Operation operation, const std::string& name) {
  if (name.empty() || (fileFaultOn_ != Operation::Any && fileFaultOn_ != operation)) return false;
  ++fileCalls_;
  fileTrace_.emplace_back(operation, name);
  bool hit = fileFaultAt_ != 0 &&
             (fileCalls_ == fileFaultAt_ || (fileFaultFromThereOn_ && fileCalls_ > fileFaultAt_));
  if (hit) {
    faultMet_ = true;
    faultedKinds_ |= 1u << static_cast<int>(operation);
  }
  return hit;
}

bool MemoryDisk::fails(Operation operation, const std::string& name) {
  bool hit = fileFault(operation, name);
  for (const auto& [faulty, faultyName] : namedFaults_) {
    if (faulty == operation && faultyName == name) hit = true;
  }
  unsigned own = ++calls_[static_cast<int>(operation)];
  unsigned any = ++calls_[static_cast<int>(Operation::Any)];
  for (const auto& [faulty, nth] : faults_) {
    if ((faulty == operation && nth == own) || (faulty == Operation::Any && nth == any)) {
      hit = true;
    }
  }
  return hit;
}

bool MemoryDisk::fails(Operation operation, int handle) {
  OpenFile* file = handleFile(handle);
  return fails(operation, file ? file->name : std::string());
}

std::string MemoryDisk::resolveName(const std::string& name) const {
  std::string current = name;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    auto found = nodes_.find(current);
    if (found == nodes_.end() || found->second->kind != Kind::Symlink) return current;
    current = found->second->data;
  }
  return std::string();  // a loop of links
}

std::shared_ptr<MemoryDisk::Node> MemoryDisk::find(const std::string& name,
                                                   bool followLinks) const {
  std::string key = followLinks ? resolveName(name) : name;
  auto found = nodes_.find(key);
  if (found == nodes_.end()) return nullptr;
  if (followLinks && found->second->kind == Kind::Symlink) return nullptr;
  return found->second;
}

int MemoryDisk::openNode(std::shared_ptr<Node> node, const std::string& name, bool readable,
                         bool writable) {
  handles_.push_back({std::move(node), name, 0, readable, writable});
  return static_cast<int>(handles_.size() - 1);
}

MemoryDisk::OpenFile* MemoryDisk::handleFile(int handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= handles_.size()) return nullptr;
  OpenFile& file = handles_[static_cast<std::size_t>(handle)];
  return file.node ? &file : nullptr;
}

int MemoryDisk::openForReading(const std::string& name) {
  if (fails(Operation::Open, name)) return -1;
  auto node = find(name, true);
  if (!node) return -1;
  return openNode(node, name, true, false);
}

int MemoryDisk::createForWriting(const std::string& name) {
  if (fails(Operation::Open, name)) return -1;
  std::string key = resolveName(name);
  if (key.empty()) return -1;
  auto& slot = nodes_[key];
  if (!slot) slot = makeNode(Kind::Regular);
  if (slot->kind == Kind::Directory) return -1;
  if (slot->kind == Kind::Regular) slot->data.clear();
  return openNode(slot, name, false, true);
}

int MemoryDisk::createRegularFile(const std::string& name) {
  if (fails(Operation::Open, name)) return -1;
  auto& slot = nodes_[name];
  if (!slot) slot = makeNode(Kind::Regular);
  if (slot->kind != Kind::Regular) return -1;
  slot->data.clear();
  return openNode(slot, name, false, true);
}

ssize_t MemoryDisk::read(int handle, char* buffer, std::size_t size) {
  if (fails(Operation::Read, handle)) return -1;
  OpenFile* file = handleFile(handle);
  if (!file || !file->readable || file->node->kind == Kind::Directory) return -1;
  const std::string& data = file->node->data;
  std::size_t count = std::min(size, data.size() - std::min(file->position, data.size()));
  if (transferLimit_ != 0) count = std::min(count, transferLimit_);
  if (count != 0) std::memcpy(buffer, data.data() + file->position, count);
  file->position += count;
  return static_cast<ssize_t>(count);
}

ssize_t MemoryDisk::write(int handle, const char* data, std::size_t size) {
  if (fails(Operation::Write, handle)) return -1;
  OpenFile* file = handleFile(handle);
  if (!file || !file->writable || file->node->writesFail) return -1;
  std::size_t count = transferLimit_ != 0 ? std::min(size, transferLimit_) : size;
  file->node->data.append(data, count);
  return static_cast<ssize_t>(count);
}

bool MemoryDisk::close(int handle) {
  OpenFile* file = handleFile(handle);
  if (!file) return false;
  bool failed = fails(Operation::Close, handle);
  file->node = nullptr;  // closed even when the close reports a failure
  return !failed;
}

bool MemoryDisk::rename(const std::string& from, const std::string& to) {
  if (fails(Operation::Rename, from)) return false;
  auto found = nodes_.find(from);
  if (found == nodes_.end()) return false;
  auto target = nodes_.find(to);
  if (target != nodes_.end() && target->second->kind == Kind::Directory) return false;
  auto node = found->second;
  nodes_.erase(found);
  nodes_[to] = node;
  return true;
}

bool MemoryDisk::unlink(const std::string& name) {
  if (fails(Operation::Unlink, name)) return false;
  auto found = nodes_.find(name);
  if (found == nodes_.end() || found->second->kind == Kind::Directory) return false;
  nodes_.erase(found);
  return true;
}

namespace {
FileInfo describeNode(bool regular, bool directory, std::uint64_t inode, unsigned permissions) {
  FileInfo info;
  info.isRegular = regular;
  info.isDirectory = directory;
  info.device = 1;
  info.inode = inode;
  info.permissions = permissions;
  return info;
}
}  // namespace

bool MemoryDisk::stat(const std::string& name, bool followLinks, FileInfo& info) {
  if (fails(Operation::Stat, name)) return false;
  auto node = find(name, followLinks);
  if (!node) return false;
  info = describeNode(node->kind == Kind::Regular, node->kind == Kind::Directory, node->inode,
                      node->permissions);
  return true;
}

bool MemoryDisk::fstat(int handle, FileInfo& info) {
  if (fails(Operation::Stat, handle)) return false;
  OpenFile* file = handleFile(handle);
  if (!file) return false;
  const Node& node = *file->node;
  info = describeNode(node.kind == Kind::Regular, node.kind == Kind::Directory, node.inode,
                      node.permissions);
  return true;
}

bool MemoryDisk::chmod(int handle, unsigned permissions) {
  if (fails(Operation::Chmod, handle)) return false;
  OpenFile* file = handleFile(handle);
  if (!file) return false;
  file->node->permissions = permissions & 07777;
  return true;
}

}  // namespace korsweep
