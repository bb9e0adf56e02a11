// Micro-benchmarks of KORSWEEP: the line reader and the cleaning filter with its fast path.
// Built with -DKORVEN_BENCH=ON; run build-dir/korsweep_micro.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "cleaner/clean_index.h"
#include "cleaner/memory_disk.h"

namespace {

using namespace korsweep;

// The text depends on the line count alone, so both benchmarks read the same bytes: 100000 lines
// give 250 directories of 400 file lines, every seventh i putting the prefix that the cleaner
// strips on its line.
std::string markedIndex(int lines) {
  std::string text;
  char line[160];
  for (int i = 0; i < lines; ++i) {
    if (i % 400 == 0) text += "** NEW DIRECTORY **\r\nDirectory /pub/area\r\n";
    std::snprintf(line, sizeof line,
                  "%sARC%03d_%02d.ZIP %7d  01-02-93  Collection of tools and notes, version 1\r\n",
                  i % 7 == 0 ? "**NEW** " : "", i % 1000, i % 100, 1000 + i * 37 % 900000);
    text += line;
    // The block opens and closes in one append, so the text ends outside a comment for any line
    // count; an open block would end the cleaning with UnterminatedComment.
    if (i % 400 == 399) text += "#COMMENT NOCOPY\r\n** Deleted\r\nX.ZIP\r\n#ENDCOMMENT\r\n\r\n";
  }
  return text;
}

void BM_LineReader(benchmark::State& state) {
  MemoryDisk disk;
  disk.addFile("in", markedIndex(100000));
  for (auto _ : state) {
    // A reader is used up by one pass, so each iteration makes its own over the same stored file.
    LineReader reader(disk, disk.openForReading("in"));
    reader.start();
    LineStart line;
    size_t lines = 0;
    while (reader.readLine(line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * disk.content("in").size()));
}
BENCHMARK(BM_LineReader);

void clean(benchmark::State& state, bool fast) {
  MemoryDisk disk;
  disk.addFile("in", markedIndex(100000));
  for (auto _ : state) {
    LineReader reader(disk, disk.openForReading("in"));
    reader.start();
    // start() comes first because the writer takes its line end from the reader.
    LineWriter writer(disk, disk.openForWriting("out"), reader.lineEnd());
    CleanerCounters counters;
    if (fast) {
      cleanIndex(reader, writer, CleanerOptions{}, widestScan(), counters);
    } else {
      // Here each line passes through readLine() and the filter singly, with no runs copied whole.
      cleanIndexLineByLine(reader, writer, CleanerOptions{}, counters);
    }
    writer.close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * disk.content("in").size()));
}
BENCHMARK_CAPTURE(clean, FastPath, true);
BENCHMARK_CAPTURE(clean, LineByLine, false);

}  // namespace

BENCHMARK_MAIN();
