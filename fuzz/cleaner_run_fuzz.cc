// A whole cleaner run on any index, into an out-file, a device or over the index, with a file
// operation failing (once or from there on) as the input decides: the run either ends as the
// same run without the fault does, or fails with status 1, a failure message, the index as it
// was and no output left behind, except where the fault itself leaves one (a failed unlink, a
// stat that cannot tell a regular file, a failed replacement keeping the cleaned text).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cleaner/cleaner_run.h"
#include "cleaner/memory_disk.h"

using namespace korsweep;
using Operation = MemoryDisk::Operation;

namespace {

const std::string kTemporary = "KORSWEEP.$$$";
constexpr unsigned kPermissions = 0640;

struct Setup {
  bool overwrite = false;
  bool device = false;
  bool deviceFails = false;
  std::vector<std::string> arguments;
  std::string index;
};

struct Outcome {
  int status = 0;
  std::string output;
  std::vector<std::string> names;
  std::string result;  // the cleaned text where the run put it
  std::string indexNow;
  unsigned permissions = 0;
  int openHandles = 0;
};

Outcome run(const Setup& setup, MemoryDisk& disk) {
  disk.addFile("in.idx", setup.index, kPermissions);
  if (setup.device) disk.addDevice("dev", setup.deviceFails);
  disk.setInput("y\n");
  Outcome outcome;
  outcome.status = runCleaner(disk, setup.arguments);
  outcome.output = disk.output();
  outcome.names = disk.names();
  outcome.indexNow = disk.content("in.idx");
  outcome.result = setup.overwrite ? outcome.indexNow : disk.content(setup.arguments[1]);
  outcome.permissions = disk.permissions("in.idx");
  outcome.openHandles = disk.openHandles();
  return outcome;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool endsWithFailure(const std::string& output, const std::string& outputName) {
  const std::string tails[] = {
      "open error: input file in.idx\n",    "open error: output file " + outputName + "\n",
      "Error reading file in.idx\n",        "Error writing file " + outputName + "\n",
      "Error overwriting input file!\n",    "Nested comment\n",
      "Unexpected #ENDCOMMENT directive\n", "Unexpected end-of-file (unterminated comment)\n"};
  for (const std::string& tail : tails) {
    if (endsWith(output, tail)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  Setup setup;
  setup.overwrite = data[0] & 2;
  setup.device = !setup.overwrite && (data[0] & 4);
  setup.deviceFails = data[0] & 8;
  setup.arguments = {"in.idx"};
  if (!setup.overwrite) setup.arguments.push_back(setup.device ? "dev" : "out.idx");
  if (data[0] & 1) setup.arguments.push_back("/C");
  setup.index.assign(reinterpret_cast<const char*>(data) + 3, size - 3);
  // Bit 4: the first byte 1 stands for 70,000 copies of the byte after it, a line longer than
  // the read buffer wherever it falls.
  if (size_t at = setup.index.find('\x01'); (data[0] & 16) && at != std::string::npos) {
    char fill = at + 1 < setup.index.size() ? setup.index[at + 1] : 'x';
    setup.index.replace(at, 1, std::string(70000, fill));
  }
  const std::string outputName = setup.overwrite ? kTemporary : setup.arguments[1];

  MemoryDisk plain;
  Outcome expected = run(setup, plain);
  static const Operation kinds[] = {Operation::Any,    Operation::Open,  Operation::Read,
                                    Operation::Write,  Operation::Close, Operation::Rename,
                                    Operation::Unlink, Operation::Stat,  Operation::Chmod};
  MemoryDisk disk;
  disk.failFileOperation(kinds[(data[2] >> 1) % 9], data[1], data[2] & 1);
  Outcome got = run(setup, disk);

  if (got.openHandles != 0 || expected.openHandles != 0) abort();
  if (got.indexNow != setup.index && !(got.status == 0 && setup.overwrite)) abort();
  if (got.permissions != kPermissions) abort();
  if (setup.device && !disk.exists("dev")) abort();
  if (!disk.faultMet()) {
    if (got.status != expected.status || got.output != expected.output ||
        got.names != expected.names || got.result != expected.result) {
      abort();
    }
    return 0;
  }
  if (got.status == 0) {
    // A fault that could not matter (a stat of a file not there yet, say).
    if (got.output != expected.output || got.names != expected.names ||
        got.result != expected.result) {
      abort();
    }
    return 0;
  }
  if (got.status != 1 || !endsWithFailure(got.output, outputName)) abort();
  if (got.output.find("Cleaned file is") != std::string::npos) abort();
  std::vector<std::string> left;
  for (const std::string& name : got.names) {
    if (name != "in.idx" && name != "dev") left.push_back(name);
  }
  if (left.empty()) return 0;
  if (left.size() != 1 || left[0] != outputName) abort();
  if (disk.faultMetOn(Operation::Unlink) || disk.faultMetOn(Operation::Stat)) return 0;
  // A failed replacement keeps the whole cleaned text in the temporary file.
  bool replacementFailed = endsWith(got.output, "Error overwriting input file!\n");
  if (!replacementFailed || disk.content(kTemporary) != plain.content("in.idx")) abort();
  return 0;
}
