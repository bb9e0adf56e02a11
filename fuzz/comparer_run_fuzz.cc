// A whole comparison on an older and a newer index (or two listings, with --ls) and an option set
// decoded from the input, on files in memory, with a file operation failing (once or from there
// on, with an error number, or as a failed allocation), outputs that exist from an earlier run
// (with an access ACL and a user attribute, which their replacements keep) or are links, a new
// index on standard output, and the newer index changed by another writer at some point of the
// run, as the input decides.
// A flag stretches every line that begins with '~' by 70,000 characters and lifts the limits,
// so that whole runs meet lines far longer than an input's length bound would allow.
// Either input or both may be gzip-compressed: the run is then the run of the text they hold.
// The inputs are never changed by the run and a device is never removed. Without a fault, the
// run with the plain scans, which takes no shortcut, writes the same bytes. A run either succeeds
// with the new index and the log that the same run writes without the fault, or fails and
// leaves every final name as it was; no temporary file is left unless its removal failed.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "comparer/files/decompressor.h"
#include "comparer/files/memory_disk.h"
#include "comparer/frontend/comparer_run.h"
#include "tests/compressing.h"

namespace {

using Disk = korven::MemoryDisk;
using Operation = Disk::Operation;

std::vector<std::string> options(uint8_t bits, uint8_t numbers) {
  std::vector<std::string> args;
  const char* flags[] = {"/N", "/F", "/B", "/D", "/A", "/C@%x"};
  for (int i = 0; i < 6; ++i) {
    if (bits & (1 << i)) args.push_back(flags[i]);
  }
  if (bits & 64) args.push_back("/S" + std::to_string(numbers % 3));
  if (bits & 128)
    args.push_back("/T" + std::to_string(1 + numbers % 4) + "," + std::to_string(1 + numbers / 64));
  return args;
}

// Each line that begins with '~' gets 70,000 more characters.
std::string stretched(const std::string& text) {
  std::string result;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    size_t stop = end == std::string::npos ? text.size() : end;
    result.append(text, at, stop - at);
    if (text[at] == '~') result.append(70000, 'w');
    if (end == std::string::npos) break;
    result += '\n';
    at = end + 1;
  }
  return result;
}

struct Setup {
  std::string older;
  std::string newer;
  // The inputs as they lie on the disk: the text, or the text compressed.
  std::string olderFile;
  std::string newerFile;
  std::string format;  // empty: none
  std::vector<std::string> args;
  bool logIsDevice = false;
  bool earlierOutputs = false;  // out and log hold an earlier run's files
  bool linkedOutputs = false;   // out and log are links, to a file and to none yet
  bool indexOnOutput = false;   // the new index is /dev/stdout
};

const std::string kAcl = "system.posix_acl_access";
const std::map<std::string, std::string> kEarlierAttributes = {{kAcl, "an ACL"},
                                                               {"user.note", "kept"}};

// The file each output name ends in.
std::string finalOf(const Setup& setup, const std::string& name) {
  if (!setup.linkedOutputs || (name == "log" && setup.logIsDevice)) return name;
  return name == "out" ? "real" : "logs/log";
}

void prepare(const Setup& setup, Disk& disk) {
  disk.files["old"] = setup.olderFile;
  disk.files["new"] = setup.newerFile;
  if (!setup.format.empty()) disk.files["fmt"] = setup.format;
  if (setup.logIsDevice) {
    disk.devices.insert("log");
    disk.files["log"] = "";
  }
  if (setup.linkedOutputs) {
    disk.links["out"] = "real";
    if (!setup.logIsDevice) disk.links["log"] = "logs/log";
    disk.directories.insert("logs");
  }
  if (setup.earlierOutputs) {
    disk.files[finalOf(setup, "out")] = "earlier index\r\n";
    disk.attributes[finalOf(setup, "out")] = kEarlierAttributes;
    if (!setup.logIsDevice) disk.files[finalOf(setup, "log")] = "earlier log\r\n";
  }
}

int run(const Setup& setup, Disk& disk, const korven::WideScan& scan = korven::widestScan()) {
  prepare(setup, disk);
  disk.input = "description\n";
  std::vector<std::string> args = setup.args;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return korven::runComparer(static_cast<int>(argv.size()), argv.data(), disk, scan);
}

const std::string* find(const Disk& disk, const std::string& name) {
  auto found = disk.files.find(name);
  return found == disk.files.end() ? nullptr : &found->second;
}

bool same(const std::string* a, const std::string* b) {
  return a ? b && *a == *b : !b;
}

bool isTemporary(const std::string& name) {
  size_t dot = name.rfind(".T");
  return dot != std::string::npos && name.size() - dot == 7;
}

// Every file but the inputs and the temporary files, as a run leaves it.
std::map<std::string, std::string> finalFiles(const Disk& disk) {
  std::map<std::string, std::string> files;
  for (const auto& [name, content] : disk.files) {
    if (name == "old" || name == "new" || isTemporary(name) || disk.devices.count(name)) continue;
    files[name] = content;
  }
  return files;
}

bool temporaryLeft(const Disk& disk) {
  for (const auto& [name, content] : disk.files) {
    if (isTemporary(name)) return true;
  }
  return false;
}

// A copy of a compressed input outlives its run.
bool copyLeft(const Disk& disk) {
  for (const auto& [name, content] : disk.files) {
    if (name.starts_with("(unnamed")) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  Setup setup;
  std::string rest(reinterpret_cast<const char*>(data) + 7, size - 7);
  size_t split = rest.find("\n===\n");
  setup.older = rest.substr(0, split);
  setup.newer = split == std::string::npos ? setup.older : rest.substr(split + 5);
  setup.args = options(data[0], data[1]);
  if (data[5] & 128) {
    setup.older = stretched(setup.older);
    setup.newer = stretched(setup.newer);
    setup.args.push_back("--no-limits");
  }
  // Both read as ls -lR listings; with a format file too, the command line is refused.
  if (data[3] & 128) setup.args.push_back("--ls");
  if (data[2] & 1) {
    setup.format = "dirformat=" + std::string(1, static_cast<char>('A' + data[3] % 26)) + " %n" +
                   (data[2] & 2 ? ":" : "");
    setup.args.push_back("@fmt");
  }
  setup.logIsDevice = data[2] & 4;
  setup.earlierOutputs = data[5] & 8;
  setup.linkedOutputs = data[5] & 16;
  setup.indexOnOutput = !setup.linkedOutputs && !setup.earlierOutputs && (data[1] & 2);
  for (const char* name : {"old", "new", setup.indexOnOutput ? "/dev/stdout" : "out", "log"}) {
    setup.args.push_back(name);
  }
  setup.olderFile = data[3] & 64 ? harness::gzipped(setup.older) : setup.older;
  setup.newerFile = data[3] & 128 ? harness::gzipped(setup.newer) : setup.newer;

  Disk plain;
  int expected = run(setup, plain);
  if (expected != 0 && expected != 255 && expected != 1) abort();
  if (copyLeft(plain)) abort();
  // A text that is itself compressed is read as its bytes when it comes compressed.
  bool plainTexts = korven::compressionOf(setup.older) == korven::Compression::None &&
                    korven::compressionOf(setup.newer) == korven::Compression::None;
  if (data[3] & 192 && plainTexts) {
    Setup text = setup;
    text.olderFile = setup.older;
    text.newerFile = setup.newer;
    Disk fromText;
    if (run(text, fromText) != expected || fromText.output != plain.output ||
        finalFiles(fromText) != finalFiles(plain)) {
      abort();
    }
  }
  Disk before;
  prepare(setup, before);
  std::map<std::string, std::string> untouched = finalFiles(before);
  if (*find(plain, "old") != setup.olderFile || *find(plain, "new") != setup.newerFile) abort();
  if (plain.devicesRemoved != 0 || temporaryLeft(plain) || plain.links != before.links) abort();
  const std::string* index = find(plain, finalOf(setup, "out"));
  if (expected == 0 && !setup.indexOnOutput && (!index || *index == "earlier index\r\n")) abort();
  if (expected == 0 && setup.earlierOutputs &&
      plain.attributes[finalOf(setup, "out")] != kEarlierAttributes) {
    abort();
  }
  if (expected != 0 && finalFiles(plain) != untouched) abort();
  // With the plain scans a run takes none of its shortcuts: it writes the same bytes.
  Disk reference;
  if (run(setup, reference, korven::scanOfWidth(korven::ScanWidth::Plain)) != expected ||
      reference.output != plain.output || reference.files != plain.files) {
    abort();
  }

  static const Operation kinds[] = {
      Operation::Any,      Operation::Open,          Operation::Create,
      Operation::Read,     Operation::Write,         Operation::Seek,
      Operation::Sync,     Operation::Close,         Operation::Rename,
      Operation::Unlink,   Operation::SyncDirectory, Operation::Stat,
      Operation::ReadLink, Operation::CanWrite,      Operation::SetMode,
      Operation::SetOwner, Operation::GetAttribute,  Operation::SetAttribute};
  static const int errors[] = {EIO, ENOSPC, EACCES, EXDEV};
  Disk disk;
  // Every kind: four bits here and one of the option numbers'.
  unsigned kind = (data[2] >> 4) | ((data[1] & 1) << 4);
  disk.failAt(kinds[kind % (sizeof kinds / sizeof kinds[0])], data[4], data[2] & 8);
  disk.faultError = errors[data[5] & 3];
  disk.faultThrows = data[5] & 4;
  // Another writer changes the newer index before one of the run's operations on it, after the
  // run has looked at it when opening it (a change before that is no change to this run).
  bool change = data[5] & 32;
  std::string changed = data[5] & 64 ? setup.newerFile + "X.ZIP 1\r\n"
                                     : setup.newerFile.substr(0, setup.newerFile.size() / 2);
  int changeAt = data[6];
  int operationsOnNewer = 0;
  bool lookedAt = false;
  bool changeMade = false;
  if (change) {
    disk.beforeOperation = [&](Operation operation, const std::string& name) {
      if (name != "new") return;
      if (!lookedAt) {
        lookedAt = operation == Operation::Stat;
        return;
      }
      if (++operationsOnNewer != changeAt) return;
      disk.change("new", changed);
      changeMade = true;
    };
  }
  int status = run(setup, disk);

  const std::string& newerNow = changeMade ? changed : setup.newerFile;
  if (*find(disk, "old") != setup.olderFile || *find(disk, "new") != newerNow) abort();
  if (copyLeft(disk)) abort();
  if (disk.devicesRemoved != 0 || disk.links != before.links) abort();
  if (temporaryLeft(disk) && !disk.faultMetOn(Operation::Unlink)) abort();
  if (!disk.faultMet && !changeMade) {
    if (status != expected || disk.output != plain.output || disk.files != plain.files) abort();
    return 0;
  }
  const std::string memory = "Not enough memory\n";
  bool outOfMemory = disk.output.find(memory) != std::string::npos;
  if (outOfMemory && !disk.faultThrows) abort();
  if (status == 0) {
    // Whatever changed or failed, a run that succeeds wrote what the plain run wrote.
    if (expected != 0 || outOfMemory) abort();
    std::string out = finalOf(setup, "out");
    std::string log = finalOf(setup, "log");
    if (!same(find(disk, out), find(plain, out))) abort();
    // A log that cannot be created is no failure: the run goes on without it.
    const std::string lost = "Error opening log file, changes will not be logged.\n";
    bool logLost =
        disk.output.find(lost) != std::string::npos && plain.output.find(lost) == std::string::npos;
    if (logLost ? !same(find(disk, log), find(before, log))
                : !same(find(disk, log), find(plain, log)) || disk.output != plain.output) {
      abort();
    }
    return 0;
  }
  if (status != 255 && status != 1) abort();
  if (disk.output.find("New index written to file") != std::string::npos) abort();
  std::map<std::string, std::string> left = finalFiles(disk);
  if (left == untouched) return 0;
  // The log takes its name just before the new index; when the new index then cannot take its
  // own, the log is removed again, and only a failed removal keeps it.
  std::string log = finalOf(setup, "log");
  bool indexRenameFailed = disk.faultMetOn(Operation::Rename) &&
                           disk.output.find("Error writing file OUT") != std::string::npos;
  if (!indexRenameFailed) abort();
  left.erase(log);
  untouched.erase(log);
  if (left != untouched) abort();
  if (find(disk, log) &&
      (!disk.faultMetOn(Operation::Unlink) || !same(find(disk, log), find(plain, log))))
    abort();
  return 0;
}
