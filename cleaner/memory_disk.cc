/*
 * Keeps a file tree in a map from names to shared nodes and carries out disk operations on it,
 * failing them on request. The add and set methods that fill the map bypass the fault counters.
 * The Disk operations go through fails(), which calls the hook, counts and traces the call and
 * decides whether it fails; they then find the node by name or handle and leave an error number
 * for lastError(). An open handle shares its node with the map, so it keeps working after its name
 * is renamed or removed.
 */
#include "cleaner/memory_disk.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace korsweep {

namespace {
// A chain of seven links still resolves; with an eighth, resolveName gives up and returns an empty
// name.
constexpr int kMaxLinkDepth = 8;
// Narrows the modes of files made by openForWriting and createTemporary: 0666 becomes 0644, while
// 0600 stays 0600. addFile and setMode do not apply it.
constexpr unsigned kUmask = 022;
constexpr int kNameAttempts = 100;
constexpr unsigned kSetIds = 06000;
}  // namespace

MemoryDisk::MemoryDisk() {
  // Slots 0 and 1 are taken here, so openNode hands out numbers from 2. These two nodes are not in
  // nodes_, and their empty name keeps them out of the hook, the trace and failAt's count.
  handles_.resize(kOutputHandle + 1);
  handles_[kInputHandle] = {makeNode(Kind::Device), "", 0, true, false};
  handles_[kOutputHandle] = {makeNode(Kind::Device), "", 0, false, true};
}

std::shared_ptr<MemoryDisk::Node> MemoryDisk::makeNode(Kind kind) {
  auto node = std::make_shared<Node>();
  node->kind = kind;
  node->inode = nextInode_++;
  // The identity of this moment: a later setIdentity does not change nodes that already exist.
  node->owner = user_;
  node->group = group_;
  return node;
}

// A node already under this name is replaced, not rewritten, so its open handles and other hard
// links keep the old content.
void MemoryDisk::addFile(const std::string& name, const std::string& content, unsigned mode,
                         uid_t owner, gid_t group) {
  auto node = makeNode(Kind::Regular);
  node->data = content;
  node->mode = mode;
  node->owner = owner;
  node->group = group;
  nodes_[name] = node;
}

void MemoryDisk::addDirectory(const std::string& name, unsigned mode, uid_t owner) {
  auto node = makeNode(Kind::Directory);
  node->mode = mode;
  node->owner = owner;
  nodes_[name] = node;
}

// The target need not exist. It is used as a whole key: a link "d/x" with target "y" leads to "y",
// not to "d/y".
void MemoryDisk::addSymlink(const std::string& name, const std::string& target, uid_t owner) {
  auto node = makeNode(Kind::Symlink);
  node->data = target;
  node->mode = 0777;
  node->owner = owner;
  nodes_[name] = node;
}

// Both names share one node, so content, mode, attributes and inode number stay common to them.
// `existing` must already be a key, or at() throws std::out_of_range.
void MemoryDisk::addHardLink(const std::string& name, const std::string& existing) {
  nodes_[name] = nodes_.at(existing);
}

void MemoryDisk::addDevice(const std::string& name, bool writesFail) {
  auto node = makeNode(Kind::Device);
  node->writesFail = writesFail;
  node->mode = 0666;
  nodes_[name] = node;
}

void MemoryDisk::setIdentity(uid_t user, gid_t group) {
  user_ = user;
  group_ = group;
}

// Sets the attribute on the node of exactly this name, without following a link, and throws
// std::out_of_range when there is none.
void MemoryDisk::setAttribute(const std::string& name, const std::string& attribute,
                              const std::string& value) {
  nodes_.at(name)->attributes[attribute] = value;
}

void MemoryDisk::setDefaultAcl(const std::string& directory, const std::string& acl) {
  nodes_.at(directory)->defaultAcl = acl;
}

std::map<std::string, std::string> MemoryDisk::attributes(const std::string& name) const {
  auto node = find(name, true);
  return node ? node->attributes : std::map<std::string, std::string>();
}

// The name must lead to a node. Handles already open on it see the new content but keep their
// position. The time moves on by a full second in nanoseconds, where write() adds just 1.
void MemoryDisk::change(const std::string& name, const std::string& content) {
  auto node = find(name, true);
  node->data = content;
  node->modified += 1000000000;
}

bool MemoryDisk::exists(const std::string& name) const {
  return nodes_.count(name) != 0;
}

// Links are not followed here, so for a link this is the text of its target.
std::string MemoryDisk::content(const std::string& name) const {
  auto node = find(name, false);
  return node ? node->data : std::string();
}

unsigned MemoryDisk::mode(const std::string& name) const {
  auto node = find(name, false);
  return node ? node->mode : 0;
}

// A missing name gives 0, the same as a file of user 0; exists() tells the two apart.
uid_t MemoryDisk::owner(const std::string& name) const {
  auto node = find(name, false);
  return node ? node->owner : 0;
}

gid_t MemoryDisk::group(const std::string& name) const {
  auto node = find(name, false);
  return node ? node->group : 0;
}

std::vector<std::string> MemoryDisk::names() const {
  std::vector<std::string> result;
  for (const auto& entry : nodes_) result.push_back(entry.first);
  return result;
}

int MemoryDisk::openHandles() const {
  // Closed handles stay in the vector with a null node, so its size alone would count too many.
  return static_cast<int>(std::count_if(handles_.begin() + kOutputHandle + 1, handles_.end(),
                                        [](const OpenFile& file) { return file.node != nullptr; }));
}

std::string MemoryDisk::temporaryLetters(unsigned nth) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The sequence is the same in every run, so a test can predict a name and occupy it beforehand.
  // Adding 1 matters for nth 0: a mix of zero would stay zero through the shifts and products and
  // give "AAAAAA".
  std::uint64_t mix = (nth + 1) * 0x9E3779B97F4A7C15u;
  std::string letters;
  for (int i = 0; i < 6; ++i) {
    mix ^= mix >> 29;
    mix *= 0xBF58476D1CE4E5B9u;
    letters += kAlphabet[(mix >> 40) % 62];
  }
  return letters;
}

void MemoryDisk::setInput(const std::string& input) {
  handles_[kInputHandle].node->data = input;
  // Without this, input set after an earlier read would be taken up in the middle.
  handles_[kInputHandle].position = 0;
}

const std::string& MemoryDisk::output() const {
  return handles_[kOutputHandle].node->data;
}

void MemoryDisk::failCall(Operation operation, unsigned nth) {
  faults_.emplace_back(operation, nth);
}

void MemoryDisk::failOn(Operation operation, const std::string& name) {
  namedFaults_.emplace_back(operation, name);
}

unsigned MemoryDisk::calls(Operation operation) const {
  return calls_[static_cast<int>(operation)];
}

// Holds one fault at a time, replacing the last, whereas failCall and failOn add to their lists.
// The running count is not reset, so operations counted before this call still count towards nth.
void MemoryDisk::failAt(Operation operation, unsigned nth, bool fromThereOn) {
  faultOn_ = operation;
  failAt_ = nth;
  failFromThereOn_ = fromThereOn;
}

// Standard input and output have no name.
bool MemoryDisk::fileFault(Operation operation, const std::string& name) {
  if (!name.empty() && beforeOperation) beforeOperation(operation, name);
  if (name.empty() || (faultOn_ != Operation::Any && faultOn_ != operation)) return false;
  ++operations_;
  trace_.emplace_back(operation, name);
  // With failAt(Operation::Write, 3, false) just the third write to a named file fails; with true,
  // the later ones fail too. An nth of 0 fails nothing, yet operations are still counted and
  // traced, so a run without faults shows how many there are to try.
  bool hit =
      failAt_ != 0 && (operations_ == failAt_ || (failFromThereOn_ && operations_ > failAt_));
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
  // Each call counts twice, under its own kind and under Any, so that failCall and
  // runOutOfMemoryAt can number calls either way.
  unsigned own = ++calls_[static_cast<int>(operation)];
  unsigned any = ++calls_[static_cast<int>(Operation::Any)];
  if (outOfMemoryAt_ != 0 && (outOfMemoryOn_ == Operation::Any ? any : own) == outOfMemoryAt_ &&
      (outOfMemoryOn_ == Operation::Any || outOfMemoryOn_ == operation)) {
    // Thrown before the calling operation has changed a node or a handle, and without setting an
    // error number.
    throw std::bad_alloc();
  }
  for (const auto& [faulty, nth] : faults_) {
    if ((faulty == operation && nth == own) || (faulty == Operation::Any && nth == any)) {
      hit = true;
    }
  }
  if (hit) error_ = faultError_;
  return hit;
}

bool MemoryDisk::fails(Operation operation, int handle) {
  // A closed or unknown handle gives an empty name: the call is still counted for failCall, but
  // the hook and failAt pass it over, and the operation itself then reports EBADF.
  OpenFile* file = handleFile(handle);
  return fails(operation, file ? file->name : std::string());
}

// A name without a node comes back as it is, which lets openForWriting create the file that a
// dangling link points to.
std::string MemoryDisk::resolveName(const std::string& name) const {
  std::string current = name;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    auto found = nodes_.find(current);
    if (found == nodes_.end() || found->second->kind != Kind::Symlink) return current;
    current = found->second->data;
  }
  return std::string();  // a loop of links
}

// Null stands both for a missing name and for a loop of links; a caller that must tell them apart
// asks resolveName first, as stat does.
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
  // Slots are not reused after a close, so a stale handle number gets EBADF instead of reaching
  // another file.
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
  if (!node) return failWith(ENOENT, -1);
  return openNode(node, name, true, false);
}

int MemoryDisk::openForWriting(const std::string& name) {
  if (fails(Operation::Create, name)) return -1;
  std::string key = resolveName(name);
  if (key.empty()) return failWith(ELOOP, -1);
  // A new name gets an empty slot here, filled just below. No directory node is required for it.
  auto& slot = nodes_[key];
  if (!slot) {
    slot = makeNode(Kind::Regular);
    slot->mode = 0666 & ~kUmask;
  }
  if (slot->kind == Kind::Directory) return failWith(EISDIR, -1);
  // A device keeps what it was sent before. For a file the shared node is emptied, so its other
  // names and open handles see that too.
  if (slot->kind == Kind::Regular) slot->data.clear();
  return openNode(slot, name, false, true);
}

int MemoryDisk::createTemporary(const std::string& directory, const std::string& prefix,
                                unsigned mode, std::string& name) {
  std::string base = nameInDirectory(directory, prefix);
  // Faults, hook and trace see the name without its random letters, so failOn must be given that
  // form.
  if (fails(Operation::Create, base)) return -1;
  if (directory != ".") {
    auto place = find(directory, true);
    if (!place) return failWith(ENOENT, -1);
    if (place->kind != Kind::Directory) return failWith(ENOTDIR, -1);
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // The counter runs on across calls, so a retry or a later temporary file tries the next
    // letters in the sequence.
    name = base + temporaryLetters(nextTemporary_++);
    if (nodes_.count(name) != 0) continue;  // never reused, never followed
    auto node = makeNode(Kind::Regular);
    node->mode = mode & ~kUmask & 0777;
    // "." may have no node, since the check above let it through; then there is no default ACL to
    // take.
    auto place = find(directory, true);
    if (place && !place->defaultAcl.empty()) {
      node->attributes["system.posix_acl_access"] = place->defaultAcl;
    }
    nodes_[name] = node;
    return openNode(node, name, false, true);
  }
  return failWith(EEXIST, -1);
}

ssize_t MemoryDisk::read(int handle, char* buffer, std::size_t size) {
  if (fails(Operation::Read, handle)) return -1;
  OpenFile* file = handleFile(handle);
  if (!file || !file->readable) return failWith(EBADF, -1);
  if (file->node->kind == Kind::Directory) return failWith(EISDIR, -1);
  const std::string& data = file->node->data;
  // The content may have shrunk under an open handle: at position 10 of 4 bytes this gives 4 - 4 =
  // 0, end of file, where a plain subtraction would wrap round to a huge count.
  std::size_t count = std::min(size, data.size() - std::min(file->position, data.size()));
  if (transferLimit_ != 0) count = std::min(count, transferLimit_);
  if (count != 0) std::memcpy(buffer, data.data() + file->position, count);
  file->position += count;
  return static_cast<ssize_t>(count);
}

ssize_t MemoryDisk::write(int handle, const char* data, std::size_t size) {
  if (fails(Operation::Write, handle)) return -1;
  OpenFile* file = handleFile(handle);
  if (!file || !file->writable) return failWith(EBADF, -1);
  if (file->node->writesFail) return failWith(ENOSPC, -1);
  std::size_t count = transferLimit_ != 0 ? std::min(size, transferLimit_) : size;
  // Writing appends whatever the handle's position, which suits handles whose file was emptied or
  // created at opening. The count returned can be less than size, so callers must loop.
  file->node->data.append(data, count);
  ++file->node->modified;
  return static_cast<ssize_t>(count);
}

bool MemoryDisk::sync(int handle) {
  if (fails(Operation::Sync, handle)) return false;
  OpenFile* file = handleFile(handle);
  if (!file) return failWith(EBADF, false);
  if (file->node->kind != Kind::Regular) return failWith(EINVAL, false);
  return true;
}

bool MemoryDisk::close(int handle) {
  // Looked up before the fault check, so closing a handle twice gives EBADF and is not counted as
  // a call.
  OpenFile* file = handleFile(handle);
  if (!file) return failWith(EBADF, false);
  bool failed = fails(Operation::Close, handle);
  file->node = nullptr;  // closed even when the close reports a failure
  return !failed;
}

bool MemoryDisk::rename(const std::string& from, const std::string& to) {
  if (fails(Operation::Rename, from)) return false;
  auto found = nodes_.find(from);
  if (found == nodes_.end()) return failWith(ENOENT, false);
  auto target = nodes_.find(to);
  if (target != nodes_.end() && target->second->kind == Kind::Directory) {
    return failWith(EISDIR, false);
  }
  auto node = found->second;
  // Erasing first keeps the file when both names are the same; the other way round it would be
  // lost. The local pointer holds the node meanwhile. A link at `to` is itself replaced, not
  // followed.
  nodes_.erase(found);
  nodes_[to] = node;
  return true;
}

bool MemoryDisk::unlink(const std::string& name) {
  if (fails(Operation::Unlink, name)) return false;
  auto found = nodes_.find(name);
  if (found == nodes_.end()) return failWith(ENOENT, false);
  if (found->second->kind == Kind::Directory) return failWith(EISDIR, false);
  // Removes one name. The node lives on while a hard link or an open handle still holds it.
  nodes_.erase(found);
  return true;
}

bool MemoryDisk::syncDirectory(const std::string& directory) {
  if (fails(Operation::SyncDirectory, directory)) return false;
  if (directory == ".") return true;
  auto node = find(directory, true);
  if (!node) return failWith(ENOENT, false);
  return node->kind == Kind::Directory || failWith(ENOTDIR, false);
}

FileInfo MemoryDisk::describe(const Node& node) const {
  FileInfo info;
  info.exists = true;
  info.isRegular = node.kind == Kind::Regular;
  info.isDirectory = node.kind == Kind::Directory;
  info.isLink = node.kind == Kind::Symlink;
  info.device = 1;
  // The device number is constant, so the inode number alone tells whether two names are the same
  // file.
  info.inode = node.inode;
  info.size = node.data.size();
  info.mode = node.mode;
  info.modifiedNanoseconds = node.modified;
  info.owner = node.owner;
  info.group = node.group;
  return info;
}

bool MemoryDisk::stat(const std::string& name, bool followLinks, FileInfo& info) {
  info = FileInfo{};
  if (fails(Operation::Stat, name)) return false;
  // Asked before find, whose null would turn a loop into ENOENT, an answer that callers may take
  // for a file still to be created.
  if (followLinks && resolveName(name).empty()) return failWith(ELOOP, false);
  auto node = find(name, followLinks);
  if (!node && name == ".") {
    // The working directory, which has no node of its own.
    Node working;
    working.kind = Kind::Directory;
    working.mode = 0755;
    working.owner = user_;
    working.group = group_;
    info = describe(working);
    return true;
  }
  if (!node) return failWith(ENOENT, false);
  info = describe(*node);
  return true;
}

bool MemoryDisk::fstat(int handle, FileInfo& info) {
  info = FileInfo{};
  if (fails(Operation::Stat, handle)) return false;
  OpenFile* file = handleFile(handle);
  if (!file) return failWith(EBADF, false);
  info = describe(*file->node);
  return true;
}

bool MemoryDisk::readLink(const std::string& name, std::string& target) {
  if (fails(Operation::ReadLink, name)) return false;
  auto node = find(name, false);
  if (!node) return failWith(ENOENT, false);
  if (node->kind != Kind::Symlink) return failWith(EINVAL, false);
  target = node->data;
  return true;
}

bool MemoryDisk::canWrite(const std::string& name) {
  if (fails(Operation::CanWrite, name)) return false;
  auto node = find(name, true);
  if (!node) return failWith(ENOENT, false);
  if (user_ == 0) return true;
  // The first class that matches decides alone: with mode 0422 the owner is refused although group
  // and others may write.
  unsigned bit = node->owner == user_ ? 0200 : node->group == group_ ? 020 : 02;
  return (node->mode & bit) != 0 || failWith(EACCES, false);
}

bool MemoryDisk::setMode(int handle, unsigned mode) {
  if (fails(Operation::SetMode, handle)) return false;
  OpenFile* file = handleFile(handle);
  if (!file) return failWith(EBADF, false);
  if (user_ != 0 && file->node->owner != user_) return failWith(EPERM, false);
  file->node->mode = mode & 07777;
  return true;
}

// As on Linux: only user 0 gives a file away or to a group it is not in, and a change of owner
// or group clears the set-user-ID and set-group-ID bits.
bool MemoryDisk::setOwner(int handle, uid_t owner, gid_t group) {
  if (fails(Operation::SetOwner, handle)) return false;
  OpenFile* file = handleFile(handle);
  if (!file) return failWith(EBADF, false);
  Node& node = *file->node;
  bool ownerAllowed = owner == static_cast<uid_t>(-1) || owner == node.owner;
  // A value of -1 leaves that ID alone. For user 1000 in group 1000, owning the file, (-1, 1000)
  // is allowed and (0, 1000) gives EPERM with nothing changed.
  bool groupAllowed = group == static_cast<gid_t>(-1) || group == group_;
  if (user_ != 0 && !(node.owner == user_ && ownerAllowed && groupAllowed)) {
    return failWith(EPERM, false);
  }
  if (owner != static_cast<uid_t>(-1)) node.owner = owner;
  if (group != static_cast<gid_t>(-1)) node.group = group;
  // A mode of 06755 drops to 0755 here, so a caller that wants to keep these bits must call
  // setMode after setOwner, as keepOwnerAndMode does.
  node.mode &= ~kSetIds;
  return true;
}

bool MemoryDisk::listAttributes(const std::string& name, std::string& names) {
  names.clear();
  if (fails(Operation::GetAttribute, name)) return false;
  auto node = find(name, true);
  if (!node) return failWith(ENOENT, false);
  // Each name ends in a NUL, the last one too: "user.a" and "user.b" make 14 bytes.
  // keepAccessRights splits the list at these.
  for (const auto& [attribute, value] : node->attributes) names += attribute + '\0';
  return true;
}

bool MemoryDisk::getAttribute(const std::string& name, const std::string& attribute,
                              std::string& value) {
  value.clear();
  if (fails(Operation::GetAttribute, name)) return false;
  auto node = find(name, true);
  if (!node) return failWith(ENOENT, false);
  auto found = node->attributes.find(attribute);
  // ENODATA says that the file exists without this attribute; keepAccessRights relies on it to
  // tell a file with no ACL from one whose ACL cannot be read.
  if (found == node->attributes.end()) return failWith(ENODATA, false);
  value = found->second;
  return true;
}

bool MemoryDisk::setAttribute(int handle, const std::string& attribute, const std::string& value) {
  if (fails(Operation::SetAttribute, handle)) return false;
  OpenFile* file = handleFile(handle);
  if (!file) return failWith(EBADF, false);
  file->node->attributes[attribute] = value;
  return true;
}

bool MemoryDisk::removeAttribute(int handle, const std::string& attribute) {
  if (fails(Operation::SetAttribute, handle)) return false;
  OpenFile* file = handleFile(handle);
  if (!file) return failWith(EBADF, false);
  // Removing an attribute that is not there succeeds, so keepAccessRights can clear an inherited
  // ACL without first looking for one.
  file->node->attributes.erase(attribute);
  return true;
}

}  // namespace korsweep
