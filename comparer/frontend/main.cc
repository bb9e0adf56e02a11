#include <cstdlib>

#include "comparer/files/run_surroundings.h"
#include "comparer/files/system_disk.h"
#include "comparer/frontend/comparer_run.h"

namespace {

// The runtime sets its memory for exceptions aside before main. Under an address-space limit
// too tight for that, a failed allocation cannot be thrown at all and would abort the program;
// such a limit leaves no room for this much either, so it is found here first.
bool roomForAFailedAllocation() {
  void* room = std::malloc(128 * 1024);
  std::free(room);
  return room != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  korven::prepareProcess();
  korven::SystemDisk disk;
  if (!roomForAFailedAllocation()) return korven::notEnoughMemoryToStart(disk);
  return korven::runComparer(argc - 1, argv + 1, disk);
}
