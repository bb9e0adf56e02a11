#include "cleaner/cleaner_run.h"

#include <optional>

#include "cleaner/clean_index.h"
#include "cleaner/cleaner_options.h"
#include "cleaner/console.h"
#include "cleaner/line_reader.h"
#include "cleaner/line_writer.h"

namespace korsweep {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

struct CleanerRun {
  CleanerRun(Disk& disk, Console& console) : disk(disk), console(console) {}

  Disk& disk;
  Console& console;
  CleanerOptions options;
  CleanerFiles files;
  CleanerCounters counters;
  int index = -1;  // handles
  int output = -1;
  FileInfo indexInfo;
  bool outputIsRegular = false;  // only a regular file is ever deleted
};

const char* cleanerMessage(CleanerError error) {
  switch (error) {
    case CleanerError::UnterminatedComment:
      return "Unexpected end-of-file (unterminated comment)";
    case CleanerError::NestedComment:
      return "Nested comment";
    case CleanerError::UnexpectedEndComment:
      return "Unexpected #ENDCOMMENT directive";
    case CleanerError::None:
      break;
  }
  return "";
}

void printBanner(Console& console) {
  console.endLine();
  console.writeLine("KORSWEEP index-cleaner/KORVEN companion-program, version 2.1");
  console.endLine();
}

void writeNamed(Console& console, const char* text, const std::string& name,
                const char* tail = "") {
  console.write(text);
  console.write(name);
  console.writeLine(tail);
}

// A directory cannot be cleaned.
bool openIndex(CleanerRun& run) {
  run.index = run.disk.openForReading(run.files.indexName);
  if (run.index < 0) return false;
  if (run.disk.fstat(run.index, run.indexInfo) && !run.indexInfo.isDirectory) return true;
  run.disk.close(run.index);
  return false;
}

// The temporary file is never followed, so a link in its place is refused when opened.
bool outputIsIndex(CleanerRun& run) {
  const std::string& name = run.files.outputName;
  if (name == run.files.indexName) return true;
  FileInfo info;
  if (!run.disk.stat(name, !run.files.overwriteInput, info)) return false;
  return info.device == run.indexInfo.device && info.inode == run.indexInfo.inode;
}

bool openOutput(CleanerRun& run) {
  const std::string& name = run.files.outputName;
  run.output =
      run.files.overwriteInput ? run.disk.createRegularFile(name) : run.disk.createForWriting(name);
  if (run.output < 0) return false;
  FileInfo info;
  run.outputIsRegular = run.disk.fstat(run.output, info) && info.isRegular;
  return true;
}

void printReport(CleanerRun& run) {
  Console& console = run.console;
  const CleanerCounters& counters = run.counters;
  console.write("Cleaned file is ");
  console.writeLine(run.files.overwriteInput ? run.files.indexName : run.files.outputName);
  console.write("Complete lines removed: ");
  console.writeNumber(counters.completeLinesRemoved);
  console.endLine();
  console.write("          -in comments: ");
  console.writeNumber(counters.commentLinesRemoved);
  console.endLine();
  console.write("          -other:       ");
  console.writeNumber(counters.completeLinesRemoved - counters.commentLinesRemoved);
  console.endLine();
  console.write("Partial lines removed:  ");
  console.writeNumber(counters.partialLinesRemoved);
  console.endLine();
}

// Runs the filter and closes both files; true when everything was read and written.
bool clean(CleanerRun& run, LineReader& reader) {
  Console& console = run.console;
  console.write("Cleaning ");
  console.write(run.files.indexName);
  console.write(" ...");
  console.flush();
  LineWriter writer(run.disk, run.output, reader.lineEnd());
  CleanerError error = cleanIndex(reader, writer, run.options, run.counters);
  console.endLine();
  if (error != CleanerError::None) {
    console.write("Error: ");
    console.writeLine(cleanerMessage(error));
  }
  bool readFailed = reader.failed();
  run.disk.close(run.index);
  bool written = writer.close();
  if (readFailed) writeNamed(console, "Error reading file ", run.files.indexName);
  if (!written) writeNamed(console, "Error writing file ", run.files.outputName);
  return error == CleanerError::None && !readFailed && written;
}

int failToOpen(CleanerRun& run, const char* which, const std::string& name, const char* tail = "") {
  writeNamed(run.console, which, name, tail);
  return kFailure;
}

// Opens the output once it has proved not to be the index file, so that no input is ever
// emptied by mistake.
int openFiles(CleanerRun& run, LineReader& reader) {
  if (!reader.start()) {
    run.disk.close(run.index);
    return failToOpen(run, "open error: input file ", run.files.indexName);
  }
  if (outputIsIndex(run)) {
    run.disk.close(run.index);
    return failToOpen(run, "open error: output file ", run.files.outputName, " is the index file");
  }
  if (!openOutput(run)) {
    run.disk.close(run.index);
    return failToOpen(run, "open error: output file ", run.files.outputName);
  }
  return kSuccess;
}

int runFiles(CleanerRun& run) {
  if (!openIndex(run)) return failToOpen(run, "open error: input file ", run.files.indexName);
  // Its first read belongs to opening the file.
  LineReader reader(run.disk, run.index);
  if (openFiles(run, reader) != kSuccess) return kFailure;
  // The replacement gets the index file's permission bits; the rename then replaces the
  // index file in one step, without deleting it first.
  bool permissionsKept =
      !run.files.overwriteInput || run.disk.chmod(run.output, run.indexInfo.permissions);
  if (!clean(run, reader)) {
    if (run.outputIsRegular) run.disk.unlink(run.files.outputName);
    return kFailure;
  }
  if (run.files.overwriteInput &&
      !(permissionsKept && run.disk.rename(run.files.outputName, run.files.indexName))) {
    run.console.writeLine("Error overwriting input file!");
    return kFailure;
  }
  printReport(run);
  return kSuccess;
}

int runSteps(CleanerRun& run, std::vector<std::string>& arguments) {
  printBanner(run.console);
  if (auto status = parseCleanerOptions(arguments, run.options, run.console)) return *status;
  if (auto status = checkCleanerArguments(arguments, run.files, run.console)) return *status;
  return runFiles(run);
}

}  // namespace

int runCleaner(Disk& disk, std::vector<std::string> arguments) {
  Console console(disk);
  CleanerRun run(disk, console);
  int status = runSteps(run, arguments);
  console.flush();
  return status;
}

}  // namespace korsweep
