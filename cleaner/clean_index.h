// The cleaning filter: copies an index line by line and leaves out what the comparer
// added (new-directory and not-found marker lines, "**NEW** " prefixes, no-copy comment
// blocks, and with cleanAllComments every comment block), checking that comment blocks
// pair up.
#pragma once

#include <cstdint>

#include "cleaner/cleaner_options.h"
#include "cleaner/line_reader.h"
#include "cleaner/line_writer.h"
#include "cleaner/unchanged_run.h"

namespace korsweep {

enum class CommentState { Outside, InCopyableComment, InNocopyComment };

struct CleanerCounters {
  std::uint64_t completeLinesRemoved = 0;  // lines not written at all
  std::uint64_t commentLinesRemoved = 0;   // of those, the lines of comment blocks
  std::uint64_t partialLinesRemoved = 0;   // lines written without their "**NEW** " prefix
};

enum class CleanerError {
  None = 0,
  UnterminatedComment = -1,   // the input ends inside a comment block
  NestedComment = -2,         // a comment start inside a comment block
  UnexpectedEndComment = -4,  // a comment end outside any comment block
};

// Reads to the end of the input or to the first fault and adds to the counters. A read
// error ends the loop like the end of the input but is no pairing fault: the caller asks
// the reader. Write failures are left to the caller too. Opens, closes and reports nothing.
// Lines that need no change are passed on in runs, straight from the reader's buffer, found with
// the run's scan.
CleanerError cleanIndex(LineReader& input, LineWriter& output, const CleanerOptions& options,
                        const WideScan& scan, CleanerCounters& counters);
// The same filter one readLine() at a time: the reference for tests.
CleanerError cleanIndexLineByLine(LineReader& input, LineWriter& output,
                                  const CleanerOptions& options, CleanerCounters& counters);

}  // namespace korsweep
