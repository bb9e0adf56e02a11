// One run of KORVEN from its command line to its exit status.
#pragma once

#include "comparer/files/disk.h"

namespace korven {

// args without the program name; returns the exit status (0, 1 or 255). Tests may have every
// directory matched by the plain search, to compare whole runs both ways.
int runComparer(int argc, char** argv, Disk& disk, bool straightforwardMatching = false);

// "Not enough memory" on standard output, for a run that cannot start; returns its status, 1.
int notEnoughMemoryToStart(Disk& disk);

}  // namespace korven
