// Everything a merge needs, over files held in memory: tests fill the tables, the older line block,
// the newer lines or the input files and read back what reached the new index and the log.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "comparer/files/input_file.h"
#include "comparer/merging/file_matching.h"
#include "comparer/merging/merge_context.h"
#include "comparer/reading/reading_fixture.h"

namespace korven {

// ScreenType is built on the console's output file: the plain screen, or the console itself for
// the tests above the passes.
template <class ScreenType>
struct MergeFixtureOn : ReadingFixtureOn<ScreenType> {
  OutputFile newIndex{this->disk};
  OutputFile log{this->disk};
  MergeCounters counters;
  DirectoryTable olderTable;
  DirectoryTable newerTable;
  LineBlock olderLines;
  std::vector<std::string> newerLines;  // a matched directory's, for matchNewer
  MergeContext context{this->reading, newIndex, log, counters, olderTable, newerTable, olderLines};

  template <class... ScreenArguments>
  explicit MergeFixtureOn(ScreenArguments&&... arguments)
      : ReadingFixtureOn<ScreenType>(std::forward<ScreenArguments>(arguments)...) {
    this->classifier.active = HeaderFormat::DirectoryKeyword;
    newIndex.create("new");
    log.create("log");
    newIndex.useBareLineFeeds(true);
    log.useBareLineFeeds(true);
    context.currentDirectoryName = "PUB";
  }

  // The straightforward search, the reference: the plain scans choose it.
  void usePlainScans() { this->classifier.scan = scanOfWidth(ScanWidth::Plain); }
  // Matches the first newerCount of newerLines against the older line block as the merge pass
  // does, reading them from a newer index (without hints).
  int matchNewer(uint32_t newerCount, uint32_t olderCount, const LoadedNames* loaded = nullptr) {
    std::string text;
    for (const std::string& line : newerLines) text += line + '\n';
    this->disk.files["newer lines"] = text;
    InputFile newer(this->disk, this->classifier.scan);
    if (!newer.open("newer lines")) return -1;
    return matchFiles(context, newer, newerCount, olderCount, loaded, {});
  }

  static void fill(LineBlock& block, const std::vector<std::string>& lines) {
    block.clear();
    for (const std::string& line : lines) block.append(line);
  }
  static std::vector<std::string> nonEmpty(const LineBlock& block, size_t count) {
    std::vector<std::string> kept;
    for (size_t i = 0; i < count; ++i) {
      if (!block.isEmpty(i)) kept.emplace_back(block.text(i));
    }
    return kept;
  }
  // Closes both outputs; what each holds is then in disk.files["new"] and disk.files["log"].
  void finish() {
    newIndex.close();
    log.close();
  }
};

using MergeFixture = MergeFixtureOn<PlainScreen>;

}  // namespace korven
