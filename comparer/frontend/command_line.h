// KORVEN's command line: options, the format file and the positional names.
#pragma once

#include "comparer/files/disk.h"
#include "comparer/files/output_file.h"
#include "comparer/reading/comparer_options.h"
#include "comparer/reading/line_classifier.h"

namespace korven {

// Returned while the run goes on; any other value is the exit status to end with.
constexpr int kProceed = -1;

struct CommandLineContext {
  Disk& disk;
  OutputFile& standardOutput;
  LineClassifier& classifier;  // a format file installs its pattern here
};

// Walks args (without the program name), fills settings, and derives the default names.
int checkComparerArguments(int argc, char** argv, ComparerSettings& settings,
                           CommandLineContext context);
int parseComparerOptions(int argc, char** argv, ComparerSettings& settings,
                         CommandLineContext context);
void printComparerUsage(OutputFile& standardOutput);

}  // namespace korven
