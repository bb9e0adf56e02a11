// What a reading routine needs, over files held in memory: the tests of the passes put their
// index on the disk, open it and hand the routine `reading`; what the routine shows reaches
// standard output, disk.output.
#pragma once

#include <utility>

#include "comparer/files/memory_disk.h"
#include "comparer/files/output_file.h"
#include "comparer/files/wide_scan.h"
#include "comparer/reading/comparer_options.h"
#include "comparer/reading/line_classifier.h"
#include "comparer/reading/plain_screen.h"
#include "comparer/reading/reading_context.h"

namespace korven {

// ScreenType is built on the console's output file: the plain screen, or the console itself for
// the tests above the passes.
template <class ScreenType>
struct ReadingFixtureOn {
  MemoryDisk disk;
  OutputFile consoleOutput{disk};
  ScreenType console;
  LineClassifier classifier{widestScan()};
  ComparerOptions options;
  ReadingContext reading{classifier, console, options};

  template <class... ScreenArguments>
  explicit ReadingFixtureOn(ScreenArguments&&... arguments)
      : console(consoleOutput, std::forward<ScreenArguments>(arguments)...) {
    consoleOutput.attach(disk.standardOutput());
  }
};

using ReadingFixture = ReadingFixtureOn<PlainScreen>;

}  // namespace korven
