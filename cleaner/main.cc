#include <unistd.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "cleaner/cleaner_run.h"
#include "cleaner/system_disk.h"
#include "cleaner/run_surroundings.h"

namespace {

constexpr char kNoMemory[] = "Not enough memory\n";

// The runtime sets its memory for exceptions aside before main. Under an address-space limit
// too tight for that, a failed allocation cannot be thrown at all and would abort the program;
// such a limit leaves no room for this much either, so it is found here first.
bool roomForAFailedAllocation() {
  void* room = std::malloc(128 * 1024);
  std::free(room);
  return room != nullptr;
}

// Status 1 whether or not the message got out.
int sayNoMemory() {
  if (::write(STDOUT_FILENO, kNoMemory, sizeof kNoMemory - 1) < 0) return 1;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  korsweep::prepareProcess();
  if (!roomForAFailedAllocation()) return sayNoMemory();
  try {
    korsweep::SystemDisk disk;
    return korsweep::runCleaner(disk, std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    // Before the run has a console of its own.
    return sayNoMemory();
  }
}
