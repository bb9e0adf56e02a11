// A whole comparison on an older and a newer index and an option set decoded from the input,
// on files in memory, with a file operation failing (once or from there on) as the input
// decides. The inputs are never changed and a device is never removed; a run either succeeds
// with the new index and the log the same run writes without the fault, or fails and leaves
// neither, except where the fault itself keeps one (a failed removal, a stat that cannot tell
// a regular file).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "comparer/frontend/comparer_run.h"
#include "comparer/reading/memory_disk.h"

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

struct Setup {
  std::string older;
  std::string newer;
  std::string format;  // empty: none
  std::vector<std::string> args;
  bool logIsDevice = false;
};

int run(const Setup& setup, Disk& disk) {
  disk.files["old"] = setup.older;
  disk.files["new"] = setup.newer;
  if (!setup.format.empty()) disk.files["fmt"] = setup.format;
  if (setup.logIsDevice) disk.devices.insert("log");
  disk.input = "description\n";
  std::vector<std::string> args = setup.args;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  return korven::runComparer(static_cast<int>(argv.size()), argv.data(), disk);
}

const std::string* find(const Disk& disk, const char* name) {
  auto found = disk.files.find(name);
  return found == disk.files.end() ? nullptr : &found->second;
}

bool same(const std::string* a, const std::string* b) {
  return a ? b && *a == *b : !b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  Setup setup;
  std::string rest(reinterpret_cast<const char*>(data) + 5, size - 5);
  size_t split = rest.find("\n===\n");
  setup.older = rest.substr(0, split);
  setup.newer = split == std::string::npos ? setup.older : rest.substr(split + 5);
  setup.args = options(data[0], data[1]);
  if (data[2] & 1) {
    setup.format = "dirformat=" + std::string(1, static_cast<char>('A' + data[3] % 26)) + " %n" +
                   (data[2] & 2 ? ":" : "");
    setup.args.push_back("@fmt");
  }
  setup.logIsDevice = data[2] & 4;
  for (const char* name : {"old", "new", "out", "log"}) setup.args.push_back(name);

  Disk plain;
  int expected = run(setup, plain);
  static const Operation kinds[] = {Operation::Any,   Operation::Open,   Operation::Create,
                                    Operation::Read,  Operation::Write,  Operation::Seek,
                                    Operation::Close, Operation::Unlink, Operation::Stat};
  Disk disk;
  disk.faultOn = kinds[(data[2] >> 4) % 9];
  disk.failAt = data[4];
  disk.failFromThereOn = data[2] & 8;
  int status = run(setup, disk);

  for (const Disk* each : {&plain, &disk}) {
    if (*find(*each, "old") != setup.older || *find(*each, "new") != setup.newer) abort();
    if (each->devicesRemoved != 0) abort();
  }
  if (expected != 0 && expected != 255 && expected != 1) abort();
  bool written = find(plain, "out") && (setup.logIsDevice || find(plain, "log"));
  bool nothing = !find(plain, "out") && (setup.logIsDevice || !find(plain, "log"));
  if (expected == 0 ? !written : !nothing) abort();

  if (!disk.faultMet) {
    if (status != expected || disk.output != plain.output || disk.files != plain.files) abort();
    return 0;
  }
  if (status == 0) {
    if (expected != 0 || !same(find(disk, "out"), find(plain, "out"))) abort();
    // A log that cannot be created is no failure: the run goes on without it.
    const std::string lost = "Error opening log file, changes will not be logged.\n";
    bool logLost =
        disk.output.find(lost) != std::string::npos && plain.output.find(lost) == std::string::npos;
    if (logLost ? find(disk, "log") != nullptr
                : !same(find(disk, "log"), find(plain, "log")) || disk.output != plain.output) {
      abort();
    }
    return 0;
  }
  if (status != 255 && status != 1) abort();
  if (disk.output.find("New index written to file") != std::string::npos) abort();
  if (disk.faultMetOn(Operation::Unlink) || disk.faultMetOn(Operation::Stat)) return 0;
  if (find(disk, "out") || (!setup.logIsDevice && find(disk, "log"))) abort();
  return 0;
}
