#include "cleaner/cleaner_options.h"

#include <string_view>

#include "cleaner/ascii.h"

namespace korsweep {

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 1;

bool isOption(const std::string& argument) {
  if (argument.empty()) return false;
  if (argument[0] == '-') return true;
  // "/data/old.idx" is a path, "/C" an option.
  return argument[0] == '/' && argument.find('/', 1) == std::string::npos;
}

std::optional<int> invalidParameter(const std::string& argument, Console& console) {
  console.write("Invalid parameter: ");
  console.writeLine(argument);
  console.endLine();
  printCleanerUsage(console);
  return kFailure;
}

// Acts on one option; the argument is upper-cased in place.
std::optional<int> applyOption(std::string& argument, CleanerOptions& options, Console& console) {
  if (argument == "--help") {
    printCleanerUsage(console);
    return kSuccess;
  }
  if (argument == "--version") return kSuccess;  // the banner says it
  toUpperAscii(argument);
  char key = argument.size() > 1 ? argument[1] : '\0';
  if (key == '?') {
    printCleanerUsage(console);
    return kSuccess;
  }
  if (key == 'C') {
    options.cleanAllComments = true;
    return std::nullopt;
  }
  return invalidParameter(argument, console);
}

bool isWhiteSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int readAnswer(Console& console) {
  int c;
  do {
    c = console.readChar();
  } while (isWhiteSpace(c));
  return c == Console::kEndOfInput ? c : toUpperAscii(static_cast<char>(c));
}

// The rest of the answer's line is read and dropped, so that nothing typed after the answer
// reaches the program that reads standard input next (on a terminal, the shell).
void dropRestOfLine(Console& console) {
  int c;
  do {
    c = console.readChar();
  } while (c != '\n' && c != Console::kEndOfInput);
}

// Every character typed before a Y or N is taken as a further answer, each asked for again.
std::optional<int> askOverwrite(CleanerFiles& files, Console& console) {
  for (;;) {
    console.write("Overwrite input file (Y|N)? ");
    int answer = readAnswer(console);
    if (answer == Console::kEndOfInput) {
      console.endLine();
      return kFailure;
    }
    if (answer == 'Y' || answer == 'N') dropRestOfLine(console);
    if (answer == 'N') return kFailure;
    if (answer == 'Y') {
      console.endLine();
      files.overwriteInput = true;
      return std::nullopt;
    }
  }
}

}  // namespace

std::optional<int> parseCleanerOptions(std::vector<std::string>& arguments, CleanerOptions& options,
                                       Console& console) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (!isOption(arguments[i])) {
      if (kept != i) arguments[kept] = std::move(arguments[i]);
      ++kept;
      continue;
    }
    if (std::optional<int> status = applyOption(arguments[i], options, console)) return status;
  }
  arguments.resize(kept);
  return std::nullopt;
}

std::optional<int> checkCleanerArguments(const std::vector<std::string>& fileNames,
                                         CleanerFiles& files, Console& console) {
  if (fileNames.empty()) {
    console.writeLine("Missing one or more required parameters.");
    console.endLine();
    printCleanerUsage(console);
    return kFailure;
  }
  files.indexName = fileNames[0];
  if (fileNames.size() == 1) return askOverwrite(files, console);
  files.outputName = fileNames[1];  // any further names are ignored
  return std::nullopt;
}

void printCleanerUsage(Console& console) {
  console.writeLine("Usage: KORSWEEP [options] index-file [out-file]");
  console.writeLine("          index-file    name of index file to clean");
  console.writeLine("          out-file      name of cleaned index-file to write");
  console.writeLine("Options:  /?            display this message");
  console.writeLine("          /C            clean all comments, including copy-able ones");
}

}  // namespace korsweep
