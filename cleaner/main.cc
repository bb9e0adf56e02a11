#include <unistd.h>

#include <new>
#include <string>
#include <vector>

#include "cleaner/cleaner_run.h"
#include "cleaner/posix_disk.h"
#include "cleaner/run_surroundings.h"

int main(int argc, char** argv) {
  korsweep::prepareProcess();
  try {
    korsweep::PosixDisk disk;
    return korsweep::runCleaner(disk, std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    // Before the run has a console of its own.
    static const char kMessage[] = "Not enough memory\n";
    if (::write(STDOUT_FILENO, kMessage, sizeof kMessage - 1) < 0) return 1;
    return 1;
  }
}
