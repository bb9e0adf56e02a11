// The cleaner from its command line to its exit status: banner, options, the overwrite
// question, opening the files, the filter, and the report or the failure.
#pragma once

#include <string>
#include <vector>

#include "cleaner/disk.h"

namespace korsweep {

// `arguments` excludes the program name. Returns the exit status: 0 after a clean and for
// the usage or version request, 1 in every other case.
int runCleaner(Disk& disk, std::vector<std::string> arguments);

}  // namespace korsweep
