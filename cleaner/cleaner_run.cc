#include "cleaner/cleaner_run.h"

#include <cerrno>
#include <new>

#include "cleaner/clean_index.h"
#include "cleaner/cleaner_options.h"
#include "cleaner/console.h"
#include "cleaner/line_reader.h"
#include "cleaner/line_writer.h"
#include "cleaner/output_file.h"

namespace korsweep {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

struct CleanerRun {
  CleanerRun(Disk& disk, Console& console, const WideScan& scan)
      : disk(disk), console(console), scan(scan) {}

  Disk& disk;
  Console& console;
  WideScan scan;
  CleanerOptions options;
  CleanerFiles files;
  CleanerCounters counters;
  int index = -1;  // handle
  FileInfo indexInfo;
  OutputFile output;

  // The output as given and as messages name it: the index file when it is cleaned in place.
  const std::string& outputShown() const {
    return files.overwriteInput ? files.indexName : files.outputName;
  }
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

// "TEXT NAME: reason"
void writeWithReason(Console& console, const char* text, const std::string& name,
                     const Failure& failure) {
  console.write(text);
  console.write(name);
  console.write(": ");
  console.writeLine(failure.reason());
}

void closeIndex(CleanerRun& run) {
  if (run.index >= 0) run.disk.close(run.index);
  run.index = -1;
}

// A directory cannot be cleaned.
bool openIndex(CleanerRun& run, Failure& failure) {
  run.index = run.disk.openForReading(run.files.indexName);
  if (run.index < 0) {
    failure.error = run.disk.lastError();
    return false;
  }
  if (!run.disk.fstat(run.index, run.indexInfo)) {
    failure.error = run.disk.lastError();
  } else if (run.indexInfo.isDirectory) {
    failure.error = EISDIR;
  } else {
    return true;
  }
  closeIndex(run);
  return false;
}

// A descriptor that was not open at the start is no file of the user's (the index's own among
// them): the output's open error says so.
bool outputIsIndex(CleanerRun& run) {
  const std::string& name = run.files.outputName;
  if (name == run.files.indexName) return true;
  int descriptor = descriptorNamed(name);
  if (descriptor >= 0 && !run.disk.openAtStart(descriptor)) return false;
  FileInfo info;
  if (!run.disk.stat(name, true, info)) return false;
  return info.device == run.indexInfo.device && info.inode == run.indexInfo.inode;
}

void printReport(CleanerRun& run) {
  Console& console = run.console;
  const CleanerCounters& counters = run.counters;
  console.write("Cleaned file is ");
  console.writeLine(run.outputShown());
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

// Flushes and closes the output; false with the reason of the first failure.
bool closeCleaned(CleanerRun& run, LineWriter& writer, Failure& failure) {
  bool flushed = writer.flush();
  if (!flushed) failure.error = writer.error();
  Failure closing;
  bool closed = closeOutput(run.disk, run.output, closing);
  if (flushed && !closed) failure = closing;
  return flushed && closed;
}

// A regular index is tested for another writer's change as the comparer tests its inputs: by
// its size and modification time when it was opened. A pipe has neither.
void testForChange(CleanerRun& run, bool& readFailed, Failure& readFailure) {
  if (readFailed || !run.indexInfo.isRegular) return;
  FileInfo now;
  if (!run.disk.fstat(run.index, now)) {
    readFailure.error = run.disk.lastError();
  } else if (now.size != run.indexInfo.size ||
             now.modifiedNanoseconds != run.indexInfo.modifiedNanoseconds) {
    readFailure.error = Failure::kChanged;
  } else {
    return;
  }
  readFailed = true;
}

// Runs the filter, closes both files and, when everything was read and written, puts the
// output in place; a failure removes the output's temporary file. The output is flushed before
// the console writes again, which may be on the same descriptor.
int clean(CleanerRun& run, LineReader& reader) {
  Console& console = run.console;
  console.write("Cleaning ");
  console.write(run.files.indexName);
  console.write(" ...");
  console.flush();
  LineWriter writer(run.disk, run.output.handle, reader.lineEnd());
  CleanerError error = cleanIndex(reader, writer, run.options, run.scan, run.counters);
  bool readFailed = reader.failed();
  Failure readFailure{reader.error()};
  // The index is tested last: just before a device is closed, or a temporary file renamed.
  bool direct = run.output.temporaryName.empty();
  if (direct) testForChange(run, readFailed, readFailure);
  Failure writeFailure;
  bool written = closeCleaned(run, writer, writeFailure);
  if (!direct && written && error == CleanerError::None) {
    testForChange(run, readFailed, readFailure);
  }
  closeIndex(run);
  console.endLine();
  if (error != CleanerError::None) {
    console.write("Error: ");
    console.writeLine(cleanerMessage(error));
  }
  bool succeeded = error == CleanerError::None && !readFailed && written;
  if (succeeded && !commitOutput(run.disk, run.output, writeFailure)) {
    if (run.files.overwriteInput) {
      // The index is untouched; the cleaned text is kept where the message says.
      console.writeLine("Error overwriting input file!");
      writeNamed(console, "The cleaned index is in ", run.output.temporaryName);
      return kFailure;
    }
    written = succeeded = false;
  }
  if (readFailed) {
    writeWithReason(console, "Error reading file ", run.files.indexName, readFailure);
  }
  if (!written) writeWithReason(console, "Error writing file ", run.outputShown(), writeFailure);
  if (!succeeded) {
    abandonOutput(run.disk, run.output);
    return kFailure;
  }
  printReport(run);
  return kSuccess;
}

int failToOpen(CleanerRun& run, const char* which, const std::string& name,
               const Failure& failure) {
  closeIndex(run);
  writeWithReason(run.console, which, name, failure);
  return kFailure;
}

// The output is opened once it has proved not to be the index file, so that no input is ever
// emptied by mistake, and once the index's first read has told its line ends.
int runFiles(CleanerRun& run) {
  const std::string& indexName = run.files.indexName;
  Failure failure;
  if (run.files.overwriteInput) {
    // A name that cannot be looked at is left to the open.
    FileInfo info;
    if (run.disk.stat(indexName, true, info) && !info.isRegular) {
      return failToOpen(run, "open error: output file ", indexName, Failure{Failure::kNotRegular});
    }
  }
  if (!openIndex(run, failure)) {
    return failToOpen(run, "open error: input file ", indexName, failure);
  }
  // Its first read belongs to opening the file.
  LineReader reader(run.disk, run.index);
  if (!reader.start()) {
    return failToOpen(run, "open error: input file ", indexName, Failure{reader.error()});
  }
  if (!run.files.overwriteInput && outputIsIndex(run)) {
    closeIndex(run);
    writeNamed(run.console, "open error: output file ", run.files.outputName, " is the index file");
    return kFailure;
  }
  if (!openOutput(run.disk, run.outputShown(), run.files.overwriteInput, run.output, failure)) {
    return failToOpen(run, "open error: output file ", run.outputShown(), failure);
  }
  return clean(run, reader);
}

int runSteps(CleanerRun& run, std::vector<std::string>& arguments) {
  printBanner(run.console);
  if (auto status = parseCleanerOptions(arguments, run.options, run.console)) return *status;
  if (auto status = checkCleanerArguments(arguments, run.files, run.console)) return *status;
  return runFiles(run);
}

// Nothing is left under a final name, and no handle stays open.
int outOfMemory(CleanerRun& run) {
  closeIndex(run);
  abandonOutput(run.disk, run.output);
  if (run.console.lineOpen()) run.console.endLine();
  run.console.writeLine("Not enough memory");
  return kFailure;
}

}  // namespace

int runCleaner(Disk& disk, std::vector<std::string> arguments) {
  Console console(disk);
  CleanerRun run(disk, console, widestScan());
  int status;
  try {
    status = runSteps(run, arguments);
  } catch (const std::bad_alloc&) {
    status = outOfMemory(run);
  }
  // A console that could not be written makes a good run a failed one, and undoes nothing.
  console.flush();
  return status == kSuccess && console.failed() ? kFailure : status;
}

}  // namespace korsweep
