// Runs a built program in a fresh temporary directory and captures everything it leaves:
// end-to-end tests compare the exact bytes of standard output and of every file.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/text.h"

namespace harness {

struct ProgramRun {
  std::vector<std::string> args;
  std::map<std::string, std::string> files;  // written into the working directory first
  std::string input;                         // standard input (a file, so it ends)
  // Extra set-up in the working directory (links, modes, subdirectories), before the run.
  std::function<void(const std::string& dir)> prepare;
  // In the child, after its standard descriptors are set and just before the program starts
  // (closing descriptors, setting limits): only async-signal-safe calls.
  std::function<void()> inChild;
  // In the parent while the program runs (sending it signals, changing its files); the result
  // is collected when this returns.
  std::function<void(pid_t pid, const std::string& dir)> whileRunning;
  // In the parent once the program has ended, before its directory goes (links, modes, owners).
  std::function<void(const std::string& dir)> afterRun;
};

struct ProgramResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string output;
  std::string errors;
  std::map<std::string, std::string> files;  // every regular file left in the working directory
};

ProgramResult runProgram(const std::string& binary, const ProgramRun& run);

// Runs the program under address-space limits (in KiB) from just below the least it needs to
// start to some way above it, where the runtime may have found no room for its exceptions, and
// hands every run that started to check. False when no limit up to 256 MiB lets it start.
bool forEachTightAddressSpaceLimit(
    ProgramRun run, const std::function<ProgramResult(const ProgramRun&)>& program,
    const std::function<void(const std::string& where, const ProgramResult&)>& check);

}  // namespace harness
