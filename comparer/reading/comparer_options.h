// The comparer's settings, as its command line leaves them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comparer/files/disk.h"

namespace korven {

enum OptionFlag : uint16_t {
  suppressNewMarks = 1,
  suppressNotFound = 2,
  allowBothSets = 4,
  customSet = 8,
  noLegend = 16,
  defaultLogName = 64,
  topOfFileGiven = 128,
};

struct ComparerOptions {
  char SpecialCharacterSet[11] = "@%^-?";
  uint16_t flags = 0;
  int16_t headerSkipLines = 0;
  uint16_t ContinuationCharacter = '\t';  // 0: none
  int16_t topOfFileNewer = 0;
  int16_t topOfFileOlder = 0;
  // --no-limits: directories per index and lines per directory as many as the files hold.
  bool noLimits = false;
  // --ls: both indexes are ls -lR listings, read by the listing classifier; implies noLimits.
  bool listing = false;

  bool has(OptionFlag flag) const { return (flags & flag) != 0; }
};

// Names are kept as typed, for opening; messages and the log show them upper-cased.
struct ComparerSettings {
  ComparerOptions options;
  std::vector<std::string> positional;  // older, newer, [out-file], [log-file], ...
  std::string outputIndexName;
  std::string logName = "NUL";
  bool formatFileNamed = false;
  // The format file is protected as the inputs are: by its name and by the file it was.
  std::string formatFileName;
  FileInfo formatFile;

  const std::string& olderName() const { return positional[0]; }
  const std::string& newerName() const { return positional[1]; }
};

// ASCII letters a to z upper-cased, as every name is shown.
std::string shownName(const std::string& name);

}  // namespace korven
