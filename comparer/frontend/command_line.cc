#include "comparer/frontend/command_line.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comparer/reading/format_file.h"

namespace korven {

namespace {

constexpr std::string_view kUsage[] = {
    "Usage:",
    "  KORVEN [options] older-file newer-file [out-file] [log-file] [@format-file]",
    "          older-file    name of file that is out-of-date",
    "          newer-file    name of file that is more recent",
    "          out-file      override default and set output file name",
    "          log-file      enable logging to the specified file",
    "          format-file   file containing user-defined directory format",
    "Options:  /?            display this message",
    "          /N            suppress 'NEW' messages in out-file",
    "          /F            suppress 'NOT FOUND' messages in out-file",
    "          /B            allow Both sets of special characters",
    "          /Clist        change the special Characters to those in 'list'",
    "          /D            suppress special-character Descriptions in out-file",
    "          /L[log-file]  enable logging, optionally overriding default name",
    "          /Tx[,y]       read x(older_file),y(newer_file) lines as top-of-file",
    "          /Sx           ignore x lines in directory headers",
    "          /A            disable tAbbed line-continuations",
    "          --no-limits   lift the limits of 230 directories, 500 lines each",
    "          --ls          read both files as ls -lR listings",
    "",
    "Refer to the READ.ME file for more information.",
};

constexpr int32_t kLargestCount = 32767;
constexpr size_t kSetLength = sizeof(ComparerOptions::SpecialCharacterSet) - 1;

// "/" leads an option only when no other "/" follows, so that an absolute path stays a name.
bool isOption(std::string_view argument) {
  if (argument.starts_with('-')) return true;
  return argument.starts_with('/') && argument.find('/', 1) == std::string_view::npos;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A run of digits from the first character on; what follows it is ignored. Nothing when the
// text does not start with a digit or the number lies outside lowest to 32767.
std::optional<int16_t> readCount(std::string_view text, int32_t lowest) {
  if (text.empty() || !isDigit(text.front())) return std::nullopt;
  int32_t value = 0;
  for (size_t i = 0; i < text.size() && isDigit(text[i]); ++i) {
    // Held just above the range, so that any length of digits cannot overflow.
    value = std::min(value * 10 + (text[i] - '0'), kLargestCount + 1);
  }
  if (value < lowest || value > kLargestCount) return std::nullopt;
  return static_cast<int16_t>(value);
}

// x, or x,y with y read after the first comma; each 1 to 32767.
bool applyTopOfFile(std::string_view value, ComparerOptions& options) {
  std::optional<int16_t> older = readCount(value, 1);
  std::optional<int16_t> newer = older;
  if (size_t comma = value.find(','); comma != std::string_view::npos) {
    newer = readCount(value.substr(comma + 1), 1);
  }
  if (!older || !newer) return false;
  options.flags |= topOfFileGiven;
  options.topOfFileOlder = *older;
  options.topOfFileNewer = *newer;
  return true;
}

bool applyHeaderSkip(std::string_view value, ComparerOptions& options) {
  std::optional<int16_t> count = readCount(value, 0);
  if (!count) return false;
  options.headerSkipLines = *count;
  return true;
}

void applyCharacterSet(std::string_view list, ComparerOptions& options) {
  std::fill(std::begin(options.SpecialCharacterSet), std::end(options.SpecialCharacterSet), '\0');
  list = list.substr(0, std::min(list.size(), kSetLength));
  std::copy(list.begin(), list.end(), options.SpecialCharacterSet);
  options.flags |= customSet;
}

// The log name is kept as typed, since names are opened as typed.
void applyLog(std::string_view typedName, ComparerSettings& settings) {
  if (typedName.empty()) {
    settings.options.flags |= defaultLogName;
  } else {
    settings.logName = typedName;
  }
}

// upper is the whole argument upper-cased, typed the argument as given; false if invalid.
bool applyOption(std::string_view upper, std::string_view typed, ComparerSettings& settings) {
  ComparerOptions& options = settings.options;
  char letter = upper.size() > 1 ? upper[1] : '\0';
  std::string_view value = upper.substr(std::min<size_t>(upper.size(), 2));
  switch (letter) {
    case 'N':
      options.flags |= suppressNewMarks;
      return true;
    case 'F':
      options.flags |= suppressNotFound;
      return true;
    case 'B':
      options.flags |= allowBothSets;
      return true;
    case 'D':
      options.flags |= noLegend;
      return true;
    case 'A':
      options.ContinuationCharacter = 0;
      return true;
    case 'C':
      applyCharacterSet(value, options);
      return true;
    case 'L':
      applyLog(typed.substr(2), settings);
      return true;
    case 'T':
      return applyTopOfFile(value, options);
    case 'S':
      return applyHeaderSkip(value, options);
    default:
      return false;
  }
}

int reportInvalid(OutputFile& standardOutput, std::string_view shown) {
  standardOutput.write("Invalid parameter: ");
  standardOutput.writeLine(shown);
  standardOutput.endLine();
  printComparerUsage(standardOutput);
  return 1;
}

int takeOption(std::string_view typed, ComparerSettings& settings, CommandLineContext& context) {
  std::string upper = shownName(std::string(typed));
  if (upper.size() > 1 && upper[1] == '?') {
    printComparerUsage(context.standardOutput);
    return 0;
  }
  if (!applyOption(upper, typed, settings)) return reportInvalid(context.standardOutput, upper);
  return kProceed;
}

// A listing has no header format to describe: whichever of the two comes later is refused.
int refuseWithListing(OutputFile& standardOutput, std::string_view typed) {
  standardOutput.writeLine("Format file can't be used with --ls.");
  return reportInvalid(standardOutput, typed);
}

int takeFormatFile(std::string_view argument, ComparerSettings& settings,
                   CommandLineContext& context) {
  OutputFile& out = context.standardOutput;
  if (settings.formatFileNamed) {
    out.writeLine("Format file can't be specified more than once.");
    return reportInvalid(out, argument);  // as typed: only options are upper-cased
  }
  if (settings.options.listing) return refuseWithListing(out, argument);
  std::string name(argument.substr(1));
  int result = loadHeaderPattern(context.disk, name.c_str(), context.classifier.pattern,
                                 &settings.formatFile);
  if (result != 0) {
    out.write(result == -2 ? "Error parsing directory format from file "
                           : "Error reading directory format from file ");
    out.writeLine(shownName(name));
    return 1;
  }
  context.classifier.active = HeaderFormat::UserPattern;
  settings.formatFileNamed = true;
  settings.formatFileName = name;
  return kProceed;
}

int takeArgument(std::string_view argument, ComparerSettings& settings,
                 CommandLineContext& context) {
  // Only these spellings; any other "--" argument is an option with an invalid letter.
  if (argument == "--help") {
    printComparerUsage(context.standardOutput);
    return 0;
  }
  if (argument == "--version") return 0;
  if (argument == "--no-limits") {
    settings.options.noLimits = true;
    return kProceed;
  }
  if (argument == "--ls") {
    if (settings.formatFileNamed) return refuseWithListing(context.standardOutput, argument);
    settings.options.listing = true;
    settings.options.noLimits = true;
    return kProceed;
  }
  if (isOption(argument)) return takeOption(argument, settings, context);
  if (argument.starts_with('@')) return takeFormatFile(argument, settings, context);
  settings.positional.emplace_back(argument);
  return kProceed;
}

// The newer name up to the first "." of its last path component.
std::string baseName(const std::string& newerName) {
  size_t slash = newerName.rfind('/');
  size_t componentStart = slash == std::string::npos ? 0 : slash + 1;
  return newerName.substr(0, newerName.find('.', componentStart));
}

}  // namespace

void printComparerUsage(OutputFile& standardOutput) {
  for (std::string_view line : kUsage) standardOutput.writeLine(line);
}

int parseComparerOptions(int argc, char** argv, ComparerSettings& settings,
                         CommandLineContext context) {
  for (int i = 0; i < argc; ++i) {
    if (int status = takeArgument(argv[i], settings, context); status != kProceed) return status;
  }
  // Installed after the walk: the marks are those of the last /C, wherever --ls stands.
  if (settings.options.listing) context.classifier.useListing(settings.options.SpecialCharacterSet);
  return kProceed;
}

// The log name ends as: the fourth name, else the derived one for L without a name, else the
// last L name, else "NUL".
int checkComparerArguments(int argc, char** argv, ComparerSettings& settings,
                           CommandLineContext context) {
  if (int status = parseComparerOptions(argc, argv, settings, context); status != kProceed) {
    return status;
  }
  const std::vector<std::string>& names = settings.positional;
  if (names.size() < 2) {
    context.standardOutput.writeLine("Missing one or more required parameters.");
    context.standardOutput.endLine();
    printComparerUsage(context.standardOutput);
    return 1;
  }
  std::string base = baseName(settings.newerName());
  if (settings.options.has(defaultLogName)) settings.logName = base + ".LOG";
  settings.outputIndexName = names.size() >= 3 ? names[2] : base + ".NEW";
  if (names.size() >= 4) settings.logName = names[3];
  return kProceed;
}

}  // namespace korven
