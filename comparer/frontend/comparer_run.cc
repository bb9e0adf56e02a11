#include "comparer/frontend/comparer_run.h"

#include <memory>

#include "comparer/frontend/command_line.h"
#include "comparer/frontend/console_window.h"
#include "comparer/frontend/legend.h"
#include "comparer/merging/directory_comparison.h"
#include "comparer/merging/merge_pass.h"
#include "comparer/reading/directory_table.h"
#include "comparer/reading/index_error.h"
#include "comparer/reading/input_file.h"
#include "comparer/reading/output_file.h"
#include "comparer/reading/prologue.h"
#include "comparer/reading/reader_error.h"

namespace korven {

namespace {

// Everything a run holds, in one allocation made before the first file is opened.
struct Comparer {
  explicit Comparer(Disk& d)
      : disk(d),
        standardOutput(d),
        console(standardOutput, d.isTerminal(d.standardOutput())),
        older(d),
        newer(d),
        keyboard(d),
        newIndex(d),
        log(d),
        reading{classifier, console, settings.options},
        merge{reading, newIndex, log, counters, olderTable, newerTable, olderLines, newerLines} {}

  Disk& disk;
  ComparerSettings settings;
  LineClassifier classifier;
  OutputFile standardOutput;
  ConsoleWindow console;
  InputFile older;
  InputFile newer;
  InputFile keyboard;
  OutputFile newIndex;
  OutputFile log;
  bool loggingOn = true;
  MergeCounters counters;
  DirectoryTable olderTable;
  DirectoryTable newerTable;
  LineBlock olderLines;
  LineBlock newerLines;
  ReadingContext reading;
  MergeContext merge;

  std::string olderShown() const { return shownName(settings.olderName()); }
  std::string newerShown() const { return shownName(settings.newerName()); }
};

void writeBanner(ConsoleWindow& console) {
  console.endLine();
  console.write("KORVEN FTP-index analyzer program, ");
  console.writeLine("version 2.1");
  console.endLine();
}

bool sameFile(const FileInfo& a, const FileInfo& b) {
  return a.exists && b.exists && a.device == b.device && a.inode == b.inode;
}

// Whether name is, by its name or on the disk, one of the files given.
bool isOneOf(Comparer& run, const std::string& name,
             std::initializer_list<const std::string*> names,
             std::initializer_list<FileInfo> files) {
  for (const std::string* other : names) {
    if (*other == name) return true;
  }
  FileInfo info;
  run.disk.stat(name, true, info);
  for (const FileInfo& file : files) {
    if (sameFile(info, file)) return true;
  }
  return false;
}

int openInputs(Comparer& run) {
  for (auto [input, name] : {std::pair{&run.older, &run.settings.olderName()},
                             std::pair{&run.newer, &run.settings.newerName()}}) {
    if (!input->open(name->c_str())) {
      run.console.write("open error: input file ");
      run.console.writeLine(shownName(*name));
      return 1;
    }
  }
  return kProceed;
}

int openOutputs(Comparer& run) {
  const ComparerSettings& settings = run.settings;
  FileInfo olderFile;
  FileInfo newerFile;
  run.older.info(olderFile);
  run.newer.info(newerFile);
  const std::string& output = settings.outputIndexName;
  // Opening an input for writing would empty it.
  if (isOneOf(run, output, {&settings.olderName(), &settings.newerName()},
              {olderFile, newerFile})) {
    run.console.write("open error: output file ");
    run.console.write(shownName(output));
    run.console.writeLine(" is an input file");
    return 1;
  }
  if (!run.newIndex.create(output.c_str())) {
    run.console.write("open error: output file ");
    run.console.writeLine(shownName(output));
    return 1;
  }
  FileInfo outputFile;
  run.disk.stat(output, true, outputFile);
  bool bare = run.newer.firstLineEndIsBare();
  run.newIndex.useBareLineFeeds(bare);
  run.log.useBareLineFeeds(bare);
  bool logIsNull = shownName(settings.logName) == "NUL";
  if (logIsNull) {
    run.log.discard();
    run.loggingOn = false;
  } else if (isOneOf(run, settings.logName, {&settings.olderName(), &settings.newerName(), &output},
                     {olderFile, newerFile, outputFile}) ||
             !run.log.create(settings.logName.c_str())) {
    run.console.writeLine("Error opening log file, changes will not be logged.");
    run.log.discard();
    run.loggingOn = false;
  }
  return kProceed;
}

void writeLogHeader(Comparer& run) {
  if (!run.loggingOn) return;
  OutputFile& log = run.log;
  log.writeLine("KORVEN Log File");
  log.write("Input files: ");
  log.write(run.olderShown());
  log.write(", ");
  log.write(run.newerShown());
  log.endLine();
  log.write("New index file: ");
  log.write(shownName(run.settings.outputIndexName));
  log.endLine();
  log.endLine();
}

// One read pass with its report; 0 or the ReaderError.
int readPass(Comparer& run, InputFile& input, DirectoryTable& table, const std::string& shown) {
  ConsoleWindow& console = run.console;
  console.write(shown);
  console.write(": ");
  int status = readDirectoryTable(run.reading, input, table);
  if (status == ReadFailure) {
    console.endLine();  // closing the files reports it
    return status;
  }
  if (status < 0) {
    console.endLine();
    console.endLine();
    reportIndexError(run.reading, input, status, shown);
    return status;
  }
  console.clearToEndOfRow();
  console.writeLine("done.");
  return 0;
}

void compareAndMerge(Comparer& run) {
  ConsoleWindow& console = run.console;
  console.write("Comparing directory lists ... ");
  uint32_t differences = compareDirectoryLists(run.olderTable, run.newerTable) +
                         compareDirectoryLists(run.newerTable, run.olderTable);
  if (differences == 0) {
    console.writeLine("no differences encountered.");
  } else {
    writeDeletedDirectories(run.merge);
    console.writeNumber(differences);
    console.write(differences == 1 ? " difference" : " differences");
    console.writeLine(" encountered.");
  }
  console.writeLine("Performing pass 2 (read/write pass):");
  mergeIndexes(run.merge, run.older, run.newer);
  console.writeLine("done.");
}

// The steps from the prologue to the merge pass; 0, or the failed step's result.
int compareIndexes(Comparer& run) {
  int64_t newerStart = 0;
  int64_t olderStart = 0;
  if (locateFirstHeaders(run.reading, newerStart, olderStart, run.newer, run.older, run.newIndex,
                         run.settings.newerName(), run.settings.olderName()) != 0) {
    return -1;
  }
  run.older.seek(olderStart);
  run.newer.seek(newerStart);
  run.console.writeLine("Performing pass 1 (read pass):");
  if (int status = readPass(run, run.older, run.olderTable, run.olderShown())) return status;
  if (int status = readPass(run, run.newer, run.newerTable, run.newerShown())) return status;
  run.older.clearState();
  run.newer.clearState();
  compareAndMerge(run);
  return 0;
}

void writeSummary(Comparer& run) {
  const MergeCounters& counters = run.counters;
  OutputFile& log = run.log;
  if (counters.newDirectories == 0 && counters.deletedDirectories == 0 && counters.newFiles == 0 &&
      counters.deletedFiles == 0) {
    log.writeLine("No changes found!");
    return;
  }
  log.endLine();
  log.writeLine("** Summary **");
  for (auto [label, count] : {std::pair{"   New directories: ", counters.newDirectories},
                              std::pair{"   Deleted directories: ", counters.deletedDirectories},
                              std::pair{"   New files: ", counters.newFiles},
                              std::pair{"   Deleted files: ", counters.deletedFiles}}) {
    log.write(label);
    log.writeNumber(count);
    log.endLine();
  }
}

void writeCount(ConsoleWindow& console, uint64_t count, const char* one, const char* many) {
  console.writeNumber(count);
  console.write(count == 1 ? one : many);
}

void writeStatistics(Comparer& run) {
  ConsoleWindow& console = run.console;
  const MergeCounters& counters = run.counters;
  writeCount(console, run.olderTable.count, " directory", " directories");
  console.write(" in ");
  console.write(run.olderShown());
  console.write(", ");
  writeCount(console, run.newerTable.count, " directory", " directories");
  console.write(" in ");
  console.writeLine(run.newerShown());
  console.write("(");
  writeCount(console, counters.newDirectories, " new directory", " new directories");
  console.write(", ");
  writeCount(console, counters.deletedDirectories, " directory", " directories");
  console.writeLine(" not found)");
  writeCount(console, counters.newFiles, " new file", " new files");
  console.write(", ");
  writeCount(console, counters.deletedFiles, " file", " files");
  console.writeLine(" not found");
}

void succeed(Comparer& run) {
  ConsoleWindow& console = run.console;
  console.endLine();
  console.write("New index written to file ");
  console.writeLine(shownName(run.settings.outputIndexName));
  if (run.loggingOn) {
    console.write("Log written to file ");
    console.writeLine(shownName(run.settings.logName));
  }
  writeStatistics(run);
}

void fail(Comparer& run) {
  if (run.newIndex.isRegularFile()) run.disk.unlink(run.settings.outputIndexName);
  run.console.write("Index file not generated, ");
  if (run.loggingOn) {
    run.log.close();
    if (run.log.isRegularFile()) run.disk.unlink(run.settings.logName);
  }
  run.console.writeLine("no log file generated");
}

void reportFile(ConsoleWindow& console, const char* what, const std::string& name) {
  console.write(what);
  console.writeLine(shownName(name));
}

// Closes every file of the run and says which of them failed; false if any did.
bool closeFiles(Comparer& run, bool closeLog) {
  const ComparerSettings& settings = run.settings;
  bool good = true;
  for (auto [input, name] : {std::pair{&run.older, &settings.olderName()},
                             std::pair{&run.newer, &settings.newerName()}}) {
    if (input->readError()) {
      reportFile(run.console, "Error reading file ", *name);
      good = false;
    }
    input->close();
  }
  if (!run.newIndex.close()) {
    reportFile(run.console, "Error writing file ", settings.outputIndexName);
    good = false;
  }
  if (closeLog && !run.log.close()) {
    reportFile(run.console, "Error writing file ", settings.logName);
    good = false;
  }
  return good;
}

int runSteps(Comparer& run, int argc, char** argv) {
  writeBanner(run.console);
  if (int status = checkComparerArguments(argc, argv, run.settings,
                                          {run.disk, run.standardOutput, run.classifier});
      status != kProceed) {
    return status;
  }
  // Only a run clears the screen: help and a typing mistake stay below what was there.
  run.console.clearScreen();
  if (int status = openInputs(run); status != kProceed) return status;
  if (int status = openOutputs(run); status != kProceed) return status;
  writeLogHeader(run);
  run.keyboard.attach(run.disk.standardInput());
  writeLegend(run.settings.options, run.newIndex, run.console, run.keyboard);
  int result = compareIndexes(run);
  if (result == 0) writeSummary(run);
  if (!closeFiles(run, result == 0) || result != 0) {
    fail(run);
    return 255;
  }
  succeed(run);
  return 0;
}

}  // namespace

int runComparer(int argc, char** argv, Disk& disk, bool straightforwardMatching) {
  auto run = std::make_unique<Comparer>(disk);
  run->merge.straightforwardMatching = straightforwardMatching;
  run->standardOutput.attach(disk.standardOutput());
  run->standardOutput.useBareLineFeeds(true);
  int status = runSteps(*run, argc, argv);
  run->standardOutput.flush();
  return status;
}

}  // namespace korven
