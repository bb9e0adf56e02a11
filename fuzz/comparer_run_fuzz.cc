// A whole comparison on an older and a newer index and an option set decoded from the input,
// on files in memory: the run either succeeds with a new index and a log, or leaves neither,
// and the inputs are never changed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "comparer/frontend/comparer_run.h"
#include "comparer/reading/memory_disk.h"

namespace {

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  korven::MemoryDisk disk;
  std::string rest(reinterpret_cast<const char*>(data) + 4, size - 4);
  size_t split = rest.find("\n===\n");
  std::string older = rest.substr(0, split);
  std::string newer = split == std::string::npos ? older : rest.substr(split + 5);
  disk.files["old"] = older;
  disk.files["new"] = newer;
  disk.input = "description\n";
  std::vector<std::string> args = options(data[0], data[1]);
  if (data[2] & 1) {
    disk.files["fmt"] = "dirformat=" + std::string(1, static_cast<char>('A' + data[3] % 26)) +
                        " %n" + (data[2] & 2 ? ":" : "");
    args.push_back("@fmt");
  }
  for (const char* name : {"old", "new", "out", "log"}) args.push_back(name);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  int status = korven::runComparer(static_cast<int>(argv.size()), argv.data(), disk);

  if (disk.files["old"] != older || disk.files["new"] != newer) abort();
  bool written = disk.files.count("out") == 1 && disk.files.count("log") == 1;
  bool nothing = disk.files.count("out") == 0 && disk.files.count("log") == 0;
  if (status == 0 ? !written : !nothing) abort();
  if (status != 0 && status != 255) abort();
  return 0;
}
