// The run of lines at the front of a stretch of text that the cleaning filter writes exactly as
// they stand, found with wide compares, 64 bytes at a time, without a branch per line; and the
// line ends of the lines it does not pass over. The vector instructions of the cleaner are all
// here and in unchanged_run.cc.
#pragma once

#include <cstdint>

namespace korsweep {

enum class ScanWidth : std::uint8_t { Plain, Sse2, Avx2 };

// The scans of a run, chosen once when it starts and held in its state: the widest the processor
// has. Tests also make the narrower ones and the plain byte-by-byte forms they are held against.
struct WideScan {
  using Run = const char* (*)(const char* text, const char* end, char before);

  ScanWidth width;
  Run crLfRun;      // endOfUnchangedRun for an output of CR LF line ends
  Run lineFeedRun;  // and of bare line feeds

  // The end of the longest run of whole lines at the front of text..end (each with its line feed
  // before end) in which no line begins with '#' or '*', none holds a '*' followed by 'N' or 'n'
  // (as marks typed before a new-file prefix leave it), and every line end is the output's: each
  // line feed right after a carriage return and no other carriage return when crLf, no carriage
  // return at all otherwise. before is the byte before text: a line feed when text begins a line;
  // otherwise (any byte but a carriage return) text is the rest of a line, which qualifies by its
  // line end alone. The result is text or the start of a line.
  const char* endOfUnchangedRun(const char* text, const char* end, bool crLf,
                                char before = '\n') const {
    return (crLf ? crLfRun : lineFeedRun)(text, end, before);
  }
};

// The widest scans the processor has.
WideScan widestScan();
// The scans of width, or of the widest narrower one that the processor has.
WideScan scanOfWidth(ScanWidth width);

// The first carriage return or line feed from at to limit, or limit.
const char* findLineEnd(const char* at, const char* limit);

}  // namespace korsweep
