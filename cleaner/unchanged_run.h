// The run of lines at the front of a stretch of text that the cleaning filter writes exactly as
// they stand, found with wide compares, 64 bytes at a time, without a branch per line.
#pragma once

namespace korsweep {

enum class RunScan { Plain, Sse2, Avx2, Best };

// The end of the longest run of whole lines at the front of text..end (each with its line feed
// before end) in which no line begins with '#' or '*' and every line end is the output's: each
// line feed right after a carriage return and no other carriage return when crLf, no carriage
// return at all otherwise. before is the byte before text: a line feed when text begins a line;
// otherwise (any byte but a carriage return) text is the rest of a line, which qualifies by its
// line end alone. The result is
// text or the start of a line. Every kind of scan gives the same result; Best is the widest
// the processor has.
const char* endOfUnchangedRun(const char* text, const char* end, bool crLf, char before = '\n',
                              RunScan kind = RunScan::Best);

}  // namespace korsweep
