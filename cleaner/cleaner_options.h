// The cleaner's command line: KORSWEEP [options] index-file [out-file].
//
// An argument that begins with '-', or with '/' and holds no other '/', is an option,
// known by its second character once upper-cased; every other argument is a file name.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cleaner/console.h"

namespace korsweep {

struct CleanerOptions {
  bool cleanAllComments = false;  // option C: copyable comment blocks go too
};

// Where the cleaned index goes.
struct CleanerFiles {
  std::string indexName;
  std::string outputName;       // none when the index is overwritten
  bool overwriteInput = false;  // the temporary file replaces the index file at the end
};

// Each returns the exit status when the program is to end here.

// Takes the options out of `arguments` (without the program name), leaving the file names
// in their order.
std::optional<int> parseCleanerOptions(std::vector<std::string>& arguments, CleanerOptions& options,
                                       Console& console);
// Checks the count of file names and, with only the index file, asks whether to overwrite it.
std::optional<int> checkCleanerArguments(const std::vector<std::string>& fileNames,
                                         CleanerFiles& files, Console& console);
void printCleanerUsage(Console& console);

}  // namespace korsweep
