// One run of KORVEN from its command line to its exit status.
#pragma once

#include "comparer/files/disk.h"
#include "comparer/files/wide_scan.h"

namespace korven {

// args without the program name; returns the exit status (0, 1 or 255). The run holds the scans
// it is given, the widest the processor has unless a test gives the plain ones to have the
// reference run: every line through the classifiers' full steps, every directory through the
// straightforward search.
int runComparer(int argc, char** argv, Disk& disk, const WideScan& scan = widestScan());

// "Not enough memory" on standard output, for a run that cannot start; returns its status, 1.
int notEnoughMemoryToStart(Disk& disk);

}  // namespace korven
