// Micro-benchmarks of KORVEN's hot paths: the line reader, the classifiers and the file matcher.
// Built with -DKORVEN_BENCH=ON; run build-dir/korven_micro.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "comparer/files/input_file.h"
#include "comparer/files/memory_disk.h"
#include "comparer/merging/file_matching.h"
#include "comparer/merging/merge_fixture.h"

namespace {

using namespace korven;

// Every field is computed from i, so runs are repeatable: i = 13 gives ARC013_13.ZIP, size 1481
// and date 02-14-93. The name repeats after 1000 lines, while size and date go on changing.
std::string fileLine(int i, const char* marks = "") {
  char line[160];
  std::snprintf(line, sizeof line,
                "%sARC%03d_%02d.ZIP %7d  %02d-%02d-93  Collection of tools and notes for the "
                "hobbyist, version 1",
                marks, i % 1000, i % 100, 1000 + i * 37 % 900000, i % 12 + 1, i % 28 + 1);
  return line;
}

std::string indexText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    // For 100000 file lines this adds 205 headers, the last directory being a short one.
    if (i % 488 == 0) text += "Directory /pub/area" + std::to_string(i / 488) + "\r\n";
    text += fileLine(i) + "\r\n";
  }
  return text;
}

void BM_InputFileReadLine(benchmark::State& state) {
  MemoryDisk disk;
  disk.files["in"] = indexText(100000);
  // One InputFile serves all iterations and is only reopened, which keeps its construction out of
  // the timing.
  auto input = std::make_unique<InputFile>(disk, widestScan());
  std::string_view line;
  for (auto _ : state) {
    input->open("in");
    size_t lines = 0;
    while (input->readLine(line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * disk.files["in"].size()));
  // Items are the file lines; the header lines are read too but not counted.
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_InputFileReadLine);

// Times the classifier on 512 file lines built beforehand. With marked set, 74 of them (i = 0, 7,
// ... 511) carry the new-file prefix, so the two DirectoryKeyword runs differ only in that.
void classify(benchmark::State& state, HeaderFormat format, bool marked) {
  std::vector<std::string> lines;
  for (int i = 0; i < 512; ++i)
    lines.push_back((marked && i % 7 == 0 ? "**NEW** " : "") + fileLine(i));
  LineClassifier classifier{widestScan(), format};
  Name name;
  for (auto _ : state) {
    for (const std::string& text : lines) {
      benchmark::DoNotOptimize(classifier(text, name));
      classifier.active = format;  // AutoDetect stays AutoDetect: file lines never switch it
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK_CAPTURE(classify, DirectoryKeyword, HeaderFormat::DirectoryKeyword, false);
BENCHMARK_CAPTURE(classify, DirectoryKeywordMarked, HeaderFormat::DirectoryKeyword, true);
BENCHMARK_CAPTURE(classify, AutoDetect, HeaderFormat::AutoDetect, false);
BENCHMARK_CAPTURE(classify, ColonForm, HeaderFormat::ColonForm, false);
BENCHMARK_CAPTURE(classify, AreaKeyword, HeaderFormat::AreaKeyword, false);

// One directory of 488 lines each side, a few deleted and replaced: the optimised matcher and
// the straightforward search.
void match(benchmark::State& state, bool straightforward) {
  std::vector<std::string> older, newer;
  static const char* marks[] = {"", "", "@", "^", "^-", "%", "?"};
  for (int i = 0; i < 488; ++i) {
    // Leaving out different lines on each side gives 10 new files (i = 1, 51, ...) and 10 deleted
    // ones (i = 2, 52, ...), with 478 lines left in each list.
    if (i % 50 != 1) older.push_back(fileLine(i, marks[i % 7]));
    // Adding 5000 keeps the name, as 5000 is a multiple of 1000, but changes size and date:
    // ARC003_03.ZIP goes from 1111, 04-04-93 to 186111, 12-20-93.
    if (i % 50 != 2) newer.push_back(fileLine(i % 50 == 3 ? i + 5000 : i));
  }
  auto f = std::make_unique<MergeFixture>();
  for (auto _ : state) {
    state.PauseTiming();
    // A new fixture keeps one match's results out of the next; the old one is also destroyed here,
    // while the clock is stopped.
    f = std::make_unique<MergeFixture>();
    MergeFixture::fill(f->olderLines, older);
    f->newerLines = newer;
    // Must be repeated in each iteration, since the choice belongs to the fixture just replaced.
    if (straightforward) f->usePlainScans();
    state.ResumeTiming();
    auto newerCount = static_cast<uint32_t>(newer.size());
    auto olderCount = static_cast<uint32_t>(older.size());
    f->matchNewer(newerCount, olderCount);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(newer.size()));
}
BENCHMARK_CAPTURE(match, Optimised, false);
BENCHMARK_CAPTURE(match, Straightforward, true);

}  // namespace

BENCHMARK_MAIN();
