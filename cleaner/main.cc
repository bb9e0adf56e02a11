#include <string>
#include <vector>

#include "cleaner/cleaner_run.h"
#include "cleaner/posix_disk.h"

int main(int argc, char** argv) {
  korsweep::PosixDisk disk;
  return korsweep::runCleaner(disk, std::vector<std::string>(argv + 1, argv + argc));
}
