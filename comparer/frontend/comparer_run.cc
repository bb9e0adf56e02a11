#include "comparer/frontend/comparer_run.h"

#include <memory>
#include <new>
#include <tuple>

#include "comparer/files/input_file.h"
#include "comparer/files/output_file.h"
#include "comparer/files/output_target.h"
#include "comparer/files/run_surroundings.h"
#include "comparer/frontend/command_line.h"
#include "comparer/frontend/console_window.h"
#include "comparer/frontend/legend.h"
#include "comparer/merging/directory_comparison.h"
#include "comparer/merging/merge_pass.h"
#include "comparer/reading/directory_table.h"
#include "comparer/reading/index_error.h"
#include "comparer/reading/prologue.h"
#include "comparer/reading/reader_error.h"

namespace korven {

namespace {

// Everything a run holds, in one allocation made before the first file is opened.
struct Comparer {
  Comparer(Disk& d, const WideScan& s)
      : disk(d),
        scan(s),
        classifier(scan),
        standardOutput(d),
        console(standardOutput, d.isTerminal(d.standardOutput()), clock),
        older(d, scan),
        newer(d, scan),
        keyboard(d, scan),
        newIndex(d),
        log(d),
        reading{classifier, console, settings.options},
        merge{reading, newIndex, log, counters, olderTable, newerTable, olderLines} {}

  Disk& disk;
  WideScan scan;
  ComparerSettings settings;
  LineClassifier classifier;
  OutputFile standardOutput;
  SteadyClock clock;
  ConsoleWindow console;
  InputFile older;
  InputFile newer;
  InputFile keyboard;
  OutputFile newIndex;
  OutputFile log;
  OutputTarget newIndexTarget;
  OutputTarget logTarget;
  bool loggingOn = true;
  bool filesOpen = false;
  MergeCounters counters;
  DirectoryTable olderTable;
  DirectoryTable newerTable;
  LineBlock olderLines;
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

// What an output must not be: an input, or the format file, by name or by the file it is.
enum class Protected { No, Input, FormatFile };

Protected protectedName(const ComparerSettings& settings, const std::string& name) {
  if (name == settings.olderName() || name == settings.newerName()) return Protected::Input;
  if (settings.formatFileNamed && name == settings.formatFileName) return Protected::FormatFile;
  return Protected::No;
}

Protected protectedFile(Comparer& run, const OutputTarget& target) {
  if (Protected named = protectedName(run.settings, target.name); named != Protected::No) {
    return named;
  }
  const FileInfo& file = target.existing;
  if (sameFile(file, run.older.opened()) || sameFile(file, run.newer.opened())) {
    return Protected::Input;
  }
  return sameFile(file, run.settings.formatFile) ? Protected::FormatFile : Protected::No;
}

// An output on the console's own descriptor is written into the console's stream, so that
// both arrive there in the order written.
int openOutput(Comparer& run, OutputFile& output, const OutputTarget& target) {
  if (target.descriptor >= 0 && target.descriptor == run.disk.standardOutput()) {
    output.shareWith(run.standardOutput);
    return 0;
  }
  return output.open(target);
}

void reportWithReason(ConsoleWindow& console, const char* what, const std::string& name,
                      int errorNumber) {
  console.write(what);
  console.write(shownName(name));
  console.write(": ");
  console.writeLine(failureReason(errorNumber));
}

int openInputs(Comparer& run) {
  for (auto [input, name] : {std::pair{&run.older, &run.settings.olderName()},
                             std::pair{&run.newer, &run.settings.newerName()}}) {
    if (!input->open(name->c_str(), InputFile::Opening::Index)) {
      run.console.write("open error: input file ");
      run.console.write(shownName(*name));
      run.console.write(": ");
      run.console.writeLine(failureReason(*input));
      return 1;
    }
  }
  return kProceed;
}

// Nothing is created before the new index is known to be no input.
int openNewIndex(Comparer& run) {
  const std::string& output = run.settings.outputIndexName;
  OutputTarget& target = run.newIndexTarget;
  bool refused = protectedName(run.settings, output) != Protected::No;
  int error = refused ? 0 : findOutputTarget(run.disk, output, target);
  if (error == 0 && (refused || protectedFile(run, target) != Protected::No)) {
    run.console.write("open error: output file ");
    run.console.write(shownName(output));
    run.console.writeLine(" is an input file");
    return 1;
  }
  if (error == 0) error = openOutput(run, run.newIndex, target);
  if (error != 0) {
    reportWithReason(run.console, "open error: output file ", output, error);
    return 1;
  }
  return kProceed;
}

// Why a log was not opened: the system's error number, or one of the refusals' texts.
struct LogRefusal {
  int error = 0;
  const char* reason = nullptr;
};

// A log that is an input, the format file or the new index cannot be opened either; the run
// goes on without it. False with the reason when it is not opened.
bool openLog(Comparer& run, LogRefusal& refusal) {
  const std::string& name = run.settings.logName;
  OutputTarget& target = run.logTarget;
  Protected named = protectedName(run.settings, name);
  bool newIndex = named == Protected::No && name == run.settings.outputIndexName;
  if (named == Protected::No && !newIndex) {
    refusal.error = findOutputTarget(run.disk, name, target);
    if (refusal.error != 0) return false;
    named = protectedFile(run, target);
    newIndex = named == Protected::No && sameFinalFile(target, run.newIndexTarget);
  }
  if (named == Protected::Input) refusal.reason = "is an input file";
  if (named == Protected::FormatFile) refusal.reason = "is the format file";
  if (newIndex) refusal.reason = "is the new index";
  if (refusal.reason != nullptr) return false;
  refusal.error = openOutput(run, run.log, target);
  return refusal.error == 0;
}

int openOutputs(Comparer& run) {
  if (int status = openNewIndex(run); status != kProceed) return status;
  bool bare = run.newer.firstLineEndIsBare();
  run.newIndex.useBareLineFeeds(bare);
  run.log.useBareLineFeeds(bare);
  if (shownName(run.settings.logName) == "NUL") {
    run.log.discard();
    run.loggingOn = false;
  } else if (LogRefusal refusal; !openLog(run, refusal)) {
    run.console.writeLine("Error opening log file, changes will not be logged.");
    run.console.write("  ");
    run.console.write(shownName(run.settings.logName));
    run.console.write(": ");
    run.console.writeLine(refusal.reason != nullptr ? refusal.reason
                                                    : failureReason(refusal.error));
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

void beginProgressRow(Comparer& run) {
  if (run.console.terminal()) {
    run.console.beginProgressRow(run.disk.terminalColumns(run.disk.standardOutput()));
  }
}

// One read pass with its report; 0 or the ReaderError.
int readPass(Comparer& run, InputFile& input, DirectoryTable& table, const DirectoriesStart& start,
             const std::string& shown) {
  ConsoleWindow& console = run.console;
  beginProgressRow(run);
  console.write(shown);
  console.write(": ");
  int status = readDirectoryTable(run.reading, input, table, start.implicitTop);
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
  bool listing = run.settings.options.listing;
  uint32_t differences = compareDirectoryLists(run.olderTable, run.newerTable, listing) +
                         compareDirectoryLists(run.newerTable, run.olderTable, listing);
  if (differences == 0) {
    console.writeLine("no differences encountered.");
  } else {
    writeDeletedDirectories(run.merge);
    console.writeNumber(differences);
    console.write(differences == 1 ? " difference" : " differences");
    console.writeLine(" encountered.");
  }
  console.writeLine("Performing pass 2 (read/write pass):");
  beginProgressRow(run);
  mergeIndexes(run.merge, run.older, run.newer);
  console.writeLine("done.");
}

// Whether an input has the size and modification time it had when it was opened (and its first
// bytes were read); a changed one fails, as does one that cannot be looked at.
bool unchanged(Comparer& run, InputFile& input) {
  const FileInfo& atStart = input.opened();
  FileInfo now;
  if (!input.info(now)) {
    input.fail(run.disk.lastError());
    return false;
  }
  if (now.size == atStart.size && now.modifiedNanoseconds == atStart.modifiedNanoseconds) {
    return true;
  }
  input.fail(InputFile::kChanged);
  return false;
}

bool inputsUnchanged(Comparer& run) {
  bool older = unchanged(run, run.older);
  bool newer = unchanged(run, run.newer);
  return older && newer;
}

// The steps from the prologue to the merge pass; 0, or the failed step's result.
int compareIndexes(Comparer& run) {
  DirectoriesStart newerStart;
  DirectoriesStart olderStart;
  if (locateFirstHeaders(run.reading, newerStart, olderStart, run.newer, run.older, run.newIndex,
                         run.settings.newerName(), run.settings.olderName()) != 0) {
    return -1;
  }
  run.older.seek(olderStart.position);
  run.newer.seek(newerStart.position);
  run.console.writeLine("Performing pass 1 (read pass):");
  if (int status = readPass(run, run.older, run.olderTable, olderStart, run.olderShown())) {
    return status;
  }
  if (int status = readPass(run, run.newer, run.newerTable, newerStart, run.newerShown())) {
    return status;
  }
  if (!inputsUnchanged(run)) return ReadFailure;
  run.older.clearState();
  run.newer.clearState();
  compareAndMerge(run);
  inputsUnchanged(run);  // a change is reported when the files are closed
  return 0;
}

void writeSummary(Comparer& run) {
  const MergeCounters& counters = run.counters;
  OutputFile& log = run.log;
  if (counters.newDirectories == 0 && counters.deletedDirectories == 0 && counters.newFiles == 0 &&
      counters.deletedFiles == 0 && counters.changedFiles == 0) {
    log.writeLine("No changes found!");
    return;
  }
  log.endLine();
  log.writeLine("** Summary **");
  // Changed files are told of listings only.
  bool listing = run.settings.options.listing;
  for (auto [label, count, shown] :
       {std::tuple{"   New directories: ", counters.newDirectories, true},
        std::tuple{"   Deleted directories: ", counters.deletedDirectories, true},
        std::tuple{"   New files: ", counters.newFiles, true},
        std::tuple{"   Changed files: ", counters.changedFiles, listing},
        std::tuple{"   Deleted files: ", counters.deletedFiles, true}}) {
    if (!shown) continue;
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
  if (run.settings.options.listing) {
    writeCount(console, counters.changedFiles, " changed file", " changed files");
    console.write(", ");
  }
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
  run.newIndex.abandon();
  run.console.write("Index file not generated, ");
  run.log.abandon();
  run.console.writeLine("no log file generated");
}

// Closes every file of the run and says which of them failed; false if any did.
bool closeFiles(Comparer& run, bool closeLog) {
  const ComparerSettings& settings = run.settings;
  bool good = true;
  for (auto [input, name] : {std::pair{&run.older, &settings.olderName()},
                             std::pair{&run.newer, &settings.newerName()}}) {
    if (input->readError()) {
      reportWithReason(run.console, "Error reading file ", *name, input->errorNumber());
      good = false;
    }
    input->close();
  }
  if (!run.newIndex.close()) {
    reportWithReason(run.console, "Error writing file ", settings.outputIndexName,
                     run.newIndex.errorNumber());
    good = false;
  }
  if (closeLog && !run.log.close()) {
    reportWithReason(run.console, "Error writing file ", settings.logName, run.log.errorNumber());
    good = false;
  }
  return good;
}

// The outputs take their final names together, the log first: a new index that cannot take
// its name takes the log's away again. The signals that end a run wait meanwhile, so that
// they find the group whole.
bool commitOutputs(Comparer& run) {
  const ComparerSettings& settings = run.settings;
  SignalsHeld held;
  bool good = true;
  bool logRenamed = run.log.throughTemporary();
  if (!run.log.commit()) {
    reportWithReason(run.console, "Error writing file ", settings.logName, run.log.errorNumber());
    good = false;
  } else if (!run.newIndex.commit()) {
    if (logRenamed) run.disk.unlink(run.logTarget.finalFile);
    reportWithReason(run.console, "Error writing file ", settings.outputIndexName,
                     run.newIndex.errorNumber());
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
  run.filesOpen = true;
  writeLogHeader(run);
  run.keyboard.attach(run.disk.standardInput());
  writeLegend(run.settings.options, run.newIndex, run.console, run.keyboard);
  int result = compareIndexes(run);
  if (result == 0) writeSummary(run);
  if (!closeFiles(run, result == 0) || result != 0 || !commitOutputs(run)) {
    fail(run);
    return 255;
  }
  succeed(run);
  return 0;
}

// Once the files are open a failed allocation ends the run as a failed one; before, it ends it
// with nothing more.
int outOfMemory(Comparer& run) {
  if (run.console.column() != 1) run.console.endLine();
  run.console.writeLine("Not enough memory");
  if (!run.filesOpen) {
    run.newIndex.abandon();
    run.log.abandon();
    return 1;
  }
  run.older.close();
  run.newer.close();
  fail(run);
  return 255;
}

}  // namespace

int notEnoughMemoryToStart(Disk& disk) {
  static constexpr char kMessage[] = "Not enough memory\n";
  disk.write(disk.standardOutput(), kMessage, sizeof kMessage - 1);
  return 1;
}

int runComparer(int argc, char** argv, Disk& disk, const WideScan& scan) {
  std::unique_ptr<Comparer> run;
  try {
    run = std::make_unique<Comparer>(disk, scan);
  } catch (const std::bad_alloc&) {
    return notEnoughMemoryToStart(disk);
  }
  run->standardOutput.attach(disk.standardOutput());
  run->standardOutput.useBareLineFeeds(true);
  int status;
  try {
    status = runSteps(*run, argc, argv);
  } catch (const std::bad_alloc&) {
    status = outOfMemory(*run);
  }
  // A console that could not be written makes a good run a failed one, and undoes nothing.
  bool shown = run->standardOutput.flush();
  return status == 0 && !shown ? 1 : status;
}

}  // namespace korven
