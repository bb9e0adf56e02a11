// A whole cleaner run on any index, into an out-file (new, already there, or behind a link), a
// device, standard output named by its descriptor, or over the index (by its name or through a
// link, as the user or as root over another user's file), the files with access ACLs and user
// attributes or without, with a file operation failing (once or from there on, with an error
// number) or another writer changing the index at an operation, as the input decides: the run
// either ends as the same run without the fault does, or fails with status 1, a failure message
// with its reason, the index (as the other writer left it) and any out-file as they were and no
// temporary file left behind, except where the fault itself leaves one (a failed removal, a
// failed replacement keeping the cleaned text). The replaced file's ACL and user attributes are
// the replacement's.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cleaner/cleaner_run.h"
#include "cleaner/memory_disk.h"
#include "tests/text.h"

using namespace korsweep;
using Operation = MemoryDisk::Operation;
using harness::endsWith;

namespace {

constexpr unsigned kMode = 0640;
const std::string kAcl = "system.posix_acl_access";
const std::string kOld = "an earlier run's text\n";

struct Setup {
  bool overwrite = false;
  bool device = false;
  bool deviceFails = false;
  bool outFileThere = false;
  bool throughLink = false;
  bool root = false;
  bool descriptor = false;  // the out-file is /dev/stdout
  bool attributes = false;  // the files have an access ACL and a user attribute
  unsigned changeAt = 0;    // another writer changes the index before this operation
  std::string changed;      // to this
  std::vector<std::string> arguments;
  std::string index;
  std::string resultName;  // where the cleaned text goes
};

struct Outcome {
  int status = 0;
  std::string output;
  std::vector<std::string> names;
  std::string result;
  std::string indexNow;
  std::string outFileNow;
  unsigned mode = 0;
  int openHandles = 0;
  std::map<std::string, std::string> resultAttributes;
};

Outcome run(const Setup& setup, MemoryDisk& disk) {
  if (setup.root) disk.setIdentity(0, 0);
  disk.addFile("in.idx", setup.index, kMode, 2000, 3000);
  if (setup.device) disk.addDevice("dev", setup.deviceFails);
  if (setup.outFileThere) disk.addFile("out.idx", kOld, 0600);
  if (setup.attributes) {
    disk.setAttribute("in.idx", kAcl, "the index's ACL");
    disk.setAttribute("in.idx", "user.origin", "ftp.example.org");
    if (setup.outFileThere) disk.setAttribute("out.idx", kAcl, "the out-file's ACL");
  }
  unsigned operations = 0;
  if (setup.changeAt != 0) {
    disk.beforeOperation = [&](Operation, const std::string&) {
      if (++operations == setup.changeAt) disk.change("in.idx", setup.changed);
    };
  }
  if (setup.throughLink) disk.addSymlink("link.idx", setup.overwrite ? "in.idx" : "out.idx");
  disk.setInput("y\n");
  Outcome outcome;
  outcome.status = runCleaner(disk, setup.arguments);
  outcome.output = disk.output();
  outcome.names = disk.names();
  outcome.indexNow = disk.content("in.idx");
  outcome.outFileNow = disk.content("out.idx");
  outcome.result = disk.content(setup.resultName);
  outcome.mode = disk.mode("in.idx");
  outcome.openHandles = disk.openHandles();
  outcome.resultAttributes = disk.attributes(setup.resultName);
  disk.beforeOperation = nullptr;
  return outcome;
}

bool startsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// The last line names the failure (with a reason where the failure is the system's).
bool endsWithFailure(const std::string& output, const std::string& indexShown,
                     const std::string& outputShown) {
  if (output.empty() || output.back() != '\n') return false;
  std::size_t lineStart = output.rfind('\n', output.size() - 2);
  std::string last = output.substr(lineStart == std::string::npos ? 0 : lineStart + 1);
  for (const std::string& start :
       {"open error: input file " + indexShown + ": ",
        "open error: output file " + outputShown + ": ", "Error reading file " + indexShown + ": ",
        "Error writing file " + outputShown + ": "}) {
    if (startsWith(last, start) && last.size() > start.size() + 1) return true;
  }
  if (startsWith(last, "The cleaned index is in KORSWEEP.")) {
    return endsWith(output, "Error overwriting input file!\n" + last);
  }
  for (const char* filter : {"Error: Nested comment\n", "Error: Unexpected #ENDCOMMENT directive\n",
                             "Error: Unexpected end-of-file (unterminated comment)\n"}) {
    if (last == filter) return true;
  }
  return false;
}

bool isTemporary(const std::string& name) {
  return startsWith(name, "KORSWEEP.") || startsWith(name, "out.idx.");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  Setup setup;
  setup.overwrite = data[0] & 2;
  setup.device = !setup.overwrite && (data[0] & 4);
  setup.deviceFails = data[0] & 8;
  setup.outFileThere = !setup.overwrite && !setup.device && (data[0] & 32);
  setup.throughLink = !setup.device && (data[0] & 64);
  setup.root = data[0] & 128;
  setup.descriptor = !setup.overwrite && !setup.device && !setup.throughLink && (data[3] & 1);
  setup.outFileThere = setup.outFileThere && !setup.descriptor;
  setup.attributes = data[3] & 2;
  std::string named = setup.overwrite && setup.throughLink ? "link.idx" : "in.idx";
  setup.arguments = {named};
  if (!setup.overwrite) {
    setup.arguments.push_back(setup.device        ? "dev"
                              : setup.throughLink ? "link.idx"
                              : setup.descriptor  ? "/dev/stdout"
                                                  : "out.idx");
  }
  if (data[0] & 1) setup.arguments.push_back("/C");
  setup.index.assign(reinterpret_cast<const char*>(data) + 4, size - 4);
  // Bit 4: the first byte 1 stands for 70,000 copies of the byte after it, a line longer than
  // the read buffer wherever it falls.
  if (size_t at = setup.index.find('\x01'); (data[0] & 16) && at != std::string::npos) {
    char fill = at + 1 < setup.index.size() ? setup.index[at + 1] : 'x';
    setup.index.replace(at, 1, std::string(70000, fill));
  }
  setup.resultName = setup.overwrite ? "in.idx" : setup.device ? "dev" : "out.idx";
  const std::string outputShown = setup.overwrite ? named : setup.arguments[1];

  MemoryDisk plain;
  Outcome expected = run(setup, plain);
  // The replacement of a file there takes its ACL and its user attributes, nothing else.
  if (expected.status == 0 && setup.attributes && (setup.overwrite || setup.outFileThere)) {
    std::map<std::string, std::string> kept{
        {kAcl, setup.overwrite ? "the index's ACL" : "the out-file's ACL"}};
    if (setup.overwrite) kept["user.origin"] = "ftp.example.org";
    if (expected.resultAttributes != kept) abort();
  }
  if (data[3] & 4) {
    // Another writer instead of a fault: the run fails as for a read failure, or (when the
    // change came before the index was opened, or after the last look at it) cleans one text.
    setup.changeAt = data[1];
    setup.changed = setup.index + "\nCHANGED BY ANOTHER WRITER\n";
    MemoryDisk disk;
    Outcome got = run(setup, disk);
    if (got.openHandles != 0 || got.mode != kMode) abort();
    for (const std::string& name : got.names) {
      if (isTemporary(name)) abort();
    }
    if (got.status == 0) return 0;
    if (got.indexNow != setup.index && got.indexNow != setup.changed) abort();
    if (setup.outFileThere && got.outFileNow != kOld) abort();
    // On standard output the cleaned text itself may hold any words.
    if (!setup.descriptor && got.output.find("Cleaned file is") != std::string::npos) abort();
    // A change before the index was opened makes the run of the changed index, one after the
    // last look at it the run of the index as it was; any other is found at the end, and said
    // before a failed write of a device, which is closed after the look.
    Setup later = setup;
    later.index = setup.changed;
    later.changeAt = 0;
    MemoryDisk changedDisk;
    Outcome ofChanged = run(later, changedDisk);
    bool asChanged = got.status == ofChanged.status && got.output == ofChanged.output;
    bool asBefore = got.status == expected.status && got.output == expected.output;
    const std::string found = "\nError reading file " + named + ": file changed during the run\n";
    if (!asChanged && !asBefore && got.output.find(found) == std::string::npos) abort();
    return 0;
  }
  static const int kErrors[] = {EIO, ENOSPC, EACCES, EFBIG, EDQUOT, EROFS, ENAMETOOLONG, EXDEV};
  MemoryDisk disk;
  disk.setFaultError(kErrors[data[2] >> 5]);
  // Every kind of operation: four bits here, and one more from the last header byte.
  unsigned kind = ((data[2] >> 1) & 15) | ((data[3] & 8) << 1);
  disk.failAt(static_cast<Operation>(kind % MemoryDisk::kOperationKinds), data[1], data[2] & 1);
  Outcome got = run(setup, disk);

  if (got.openHandles != 0 || expected.openHandles != 0) abort();
  if (got.indexNow != setup.index && !(got.status == 0 && setup.overwrite)) abort();
  if (got.mode != kMode) abort();
  if (setup.device && !disk.exists("dev")) abort();
  if (setup.throughLink && disk.content("link.idx") != plain.content("link.idx")) abort();
  if (setup.outFileThere && got.status != 0 && got.outFileNow != kOld) abort();
  if (!disk.faultMet() || got.status == 0) {
    // No fault, or one that could not matter (a stat of a file not there yet, say).
    if (got.status != expected.status || got.output != expected.output ||
        got.names != expected.names || got.result != expected.result) {
      abort();
    }
    return 0;
  }
  if (got.status != 1 || !endsWithFailure(got.output, named, outputShown)) abort();
  if (!setup.descriptor && got.output.find("Cleaned file is") != std::string::npos) abort();
  std::vector<std::string> left;
  for (const std::string& name : got.names) {
    if (isTemporary(name)) left.push_back(name);
  }
  if (left.empty()) return 0;
  if (left.size() != 1) abort();
  if (disk.faultMetOn(Operation::Unlink)) return 0;
  // A failed replacement keeps the whole cleaned text in the temporary file.
  if (!endsWith(got.output, "The cleaned index is in " + left[0] + "\n") ||
      disk.content(left[0]) != plain.content("in.idx")) {
    abort();
  }
  return 0;
}
