/*
 * Runs the command-line parser on made-up argument lists against an in-memory disk and compares
 * status, printed text, settings and classifier with what is expected. Most tests walk a table:
 * each row's arguments go through runCommandLine, which builds an argv, calls
 * checkComparerArguments and packs the results into an Outcome. The disk holds the format files a
 * row may name and also collects the standard output, so each run gets a disk of its own. Rows
 * compare the whole output, so an extra or missing line fails them.
 */
#include "comparer/frontend/command_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "comparer/files/memory_disk.h"

namespace korven {
namespace {

// Written out again in full because the parser's own table is private to its source file. A change
// to the usage text has to be made in both places, down to the spacing.
const std::string kUsage =
    "Usage:\n"
    "  KORVEN [options] older-file newer-file [out-file] [log-file] [@format-file]\n"
    "          older-file    name of file that is out-of-date\n"
    "          newer-file    name of file that is more recent\n"
    "          out-file      override default and set output file name\n"
    "          log-file      enable logging to the specified file\n"
    "          format-file   file containing user-defined directory format\n"
    "Options:  /?            display this message\n"
    "          /N            suppress 'NEW' messages in out-file\n"
    "          /F            suppress 'NOT FOUND' messages in out-file\n"
    "          /B            allow Both sets of special characters\n"
    "          /Clist        change the special Characters to those in 'list'\n"
    "          /D            suppress special-character Descriptions in out-file\n"
    "          /L[log-file]  enable logging, optionally overriding default name\n"
    "          /Tx[,y]       read x(older_file),y(newer_file) lines as top-of-file\n"
    "          /Sx           ignore x lines in directory headers\n"
    "          /A            disable tAbbed line-continuations\n"
    "          --no-limits   lift the limits of 230 directories, 500 lines each\n"
    "          --ls          read both files as ls -lR listings\n"
    "\n"
    "Refer to the READ.ME file for more information.\n";

// Has to stay below kUsage: constants in one source file are initialised from top to bottom, and
// this one copies kUsage while being built. The double line feed is the end of the message
// followed by one blank line.
const std::string kMissing = "Missing one or more required parameters.\n\n" + kUsage;

// The whole report for a refused argument: the message, a blank line, then the usage. shown is the
// text as the parser prints it, upper-cased for options but as typed for a refused format file or
// --ls.
std::string invalid(const std::string& shown) {
  return "Invalid parameter: " + shown + "\n\n" + kUsage;
}

// What a run leaves behind, held by value so that it can be examined after the disk and the
// argument buffers are gone.
struct Outcome {
  int status = 0;
  std::string output;
  ComparerSettings settings;
  // Lent to the parser by reference through CommandLineContext, so a pattern or listing installed
  // during the walk is still here when the run returns.
  LineClassifier classifier{widestScan()};
  // The argument buffers read back after parsing, to show that the parser upper-cases copies and
  // leaves argv itself alone.
  std::vector<std::string> argsAfterwards;
};

// Text for SCOPED_TRACE, so that a failure names its table row. The brackets make empty arguments
// and embedded blanks visible: "old" and "" give "[old] [] ".
std::string describe(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "] ";
  return text;
}

// args is taken by value because argv needs writable buffers, which the const table rows can't
// supply. The pointers in argv point into these strings, so the vector must not grow or change
// once they are collected.
Outcome runCommandLine(std::vector<std::string> args, MemoryDisk& disk) {
  Outcome outcome;
  std::vector<char*> argv;
  // Only real arguments are added, with no program name in front, because the parser starts its
  // walk at index 0.
  for (std::string& arg : args) argv.push_back(arg.data());
  auto standardOutput = std::make_unique<OutputFile>(disk);
  standardOutput->attach(disk.standardOutput());
  // The expected texts in this file end their lines with a plain "\n", so the output has to be
  // written the same way.
  standardOutput->useBareLineFeeds(true);
  outcome.status =
      checkComparerArguments(static_cast<int>(argv.size()), argv.data(), outcome.settings,
                             {disk, *standardOutput, outcome.classifier});
  // Must come before disk.output is read; text still held by the OutputFile would otherwise be
  // absent from the comparison.
  standardOutput->flush();
  outcome.output = disk.output;
  for (char* arg : argv) outcome.argsAfterwards.emplace_back(arg);
  return outcome;
}

// For runs that need no files. The disk is empty, so an argument starting with "@" can only
// succeed through the other overload, with a disk filled beforehand.
Outcome runCommandLine(const std::vector<std::string>& args) {
  MemoryDisk disk;
  return runCommandLine(args, disk);
}

// Appends the two required names, so that a row listing only options gets past the check for
// missing names and ends with kProceed.
std::vector<std::string> withNames(std::vector<std::string> options) {
  options.insert(options.end(), {"old.idx", "new.idx"});
  return options;
}

struct OptionCase {
  std::vector<std::string> options;  // followed by the two names
  // Fields a row leaves out keep their defaults, so each row also checks that its option changes
  // nothing else that expectOptions compares. Designated initialisers must follow declaration
  // order, which is why topOfFileNewer stands before topOfFileOlder although /T takes the older
  // count first.
  ComparerOptions expected;
};

// Compares the fields set by the one-letter options. noLimits and listing are not compared here;
// the tests for --no-limits and --ls look at them.
void expectOptions(const ComparerOptions& actual, const ComparerOptions& expected) {
  // All 11 places, so that a shorter list leaves nothing of the one before.
  EXPECT_EQ(std::memcmp(actual.SpecialCharacterSet, expected.SpecialCharacterSet,
                        sizeof(expected.SpecialCharacterSet)),
            0)
      << '"' << actual.SpecialCharacterSet << '"';
  EXPECT_EQ(actual.flags, expected.flags);
  EXPECT_EQ(actual.headerSkipLines, expected.headerSkipLines);
  EXPECT_EQ(actual.ContinuationCharacter, expected.ContinuationCharacter);
  EXPECT_EQ(actual.topOfFileOlder, expected.topOfFileOlder);
  EXPECT_EQ(actual.topOfFileNewer, expected.topOfFileNewer);
}

// Valid options, including repeated ones, where the last value wins. In "/T5x,3" the older count
// stops at the "x" and gives 5, while the newer one is read after the first comma and gives 3.
// "/T007,010" gives 7 and 10, since leading zeros do not mean octal. "/Cabcdefghijkl" keeps ten of
// its twelve characters, as the last of the 11 places stays a terminator.
TEST(ComparerCommandLine, OptionsSetTheirFields) {
  const OptionCase cases[] = {
      {{}, {}},
      {{"-n"}, {.flags = suppressNewMarks}},
      {{"/n"}, {.flags = suppressNewMarks}},
      {{"/N"}, {.flags = suppressNewMarks}},
      // The rest of an option without a value is ignored, letters included.
      {{"/NF"}, {.flags = suppressNewMarks}},
      {{"/Nonsense"}, {.flags = suppressNewMarks}},
      {{"-f"}, {.flags = suppressNotFound}},
      {{"/b"}, {.flags = allowBothSets}},
      {{"/D"}, {.flags = noLegend}},
      {{"/a"}, {.ContinuationCharacter = 0}},
      {{"/N", "-F", "/B", "/D", "/A"},
       {.flags = suppressNewMarks | suppressNotFound | allowBothSets | noLegend,
        .ContinuationCharacter = 0}},
      {{"/Cab!"}, {.SpecialCharacterSet = "AB!", .flags = customSet}},
      {{"-c*#"}, {.SpecialCharacterSet = "*#", .flags = customSet}},
      {{"/C"}, {.SpecialCharacterSet = "", .flags = customSet}},
      {{"/Cabcdefghijkl"}, {.SpecialCharacterSet = "ABCDEFGHIJ", .flags = customSet}},
      {{"/C0123456789"}, {.SpecialCharacterSet = "0123456789", .flags = customSet}},
      {{"/Cvwxyz", "/Ca"}, {.SpecialCharacterSet = "A", .flags = customSet}},
      {{"/Cvwxyz", "/C"}, {.SpecialCharacterSet = "", .flags = customSet}},
      {{"-C/\\"}, {.SpecialCharacterSet = "/\\", .flags = customSet}},
      {{"/L"}, {.flags = defaultLogName}},
      {{"-l"}, {.flags = defaultLogName}},
      {{"/Lx.log"}, {}},
      {{"/T5"}, {.flags = topOfFileGiven, .topOfFileNewer = 5, .topOfFileOlder = 5}},
      {{"/T5,3"}, {.flags = topOfFileGiven, .topOfFileNewer = 3, .topOfFileOlder = 5}},
      {{"/T5x,3"}, {.flags = topOfFileGiven, .topOfFileNewer = 3, .topOfFileOlder = 5}},
      {{"/t5x"}, {.flags = topOfFileGiven, .topOfFileNewer = 5, .topOfFileOlder = 5}},
      {{"/T5,3x,0"}, {.flags = topOfFileGiven, .topOfFileNewer = 3, .topOfFileOlder = 5}},
      {{"/T007,010"}, {.flags = topOfFileGiven, .topOfFileNewer = 10, .topOfFileOlder = 7}},
      {{"/T1,32767"}, {.flags = topOfFileGiven, .topOfFileNewer = 32767, .topOfFileOlder = 1}},
      {{"/T32767"}, {.flags = topOfFileGiven, .topOfFileNewer = 32767, .topOfFileOlder = 32767}},
      {{"/T9", "/T2,4"}, {.flags = topOfFileGiven, .topOfFileNewer = 4, .topOfFileOlder = 2}},
      {{"/S0"}, {.headerSkipLines = 0}},
      {{"/S3abc"}, {.headerSkipLines = 3}},
      {{"-s12,5"}, {.headerSkipLines = 12}},
      {{"/S0032767"}, {.headerSkipLines = 32767}},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(describe(c.options));
    Outcome outcome = runCommandLine(withNames(c.options));
    // ASSERT leaves the whole test at the first row that does not proceed, so later rows are not
    // run; the EXPECT checks below let the loop go on.
    ASSERT_EQ(outcome.status, kProceed) << outcome.output;
    EXPECT_EQ(outcome.output, "");
    expectOptions(outcome.settings.options, c.expected);
    // The options must not leak into the names, whatever characters their values contain.
    EXPECT_EQ(outcome.settings.positional, (std::vector<std::string>{"old.idx", "new.idx"}));
  }
}

struct InvalidCase {
  std::vector<std::string> args;
  std::string shown;
};

// Each row ends the walk with status 1 and exactly one report. readCount holds its value at 32768
// once it passes the range, so a long run of digits is refused instead of overflowing:
// "/S4294967296" does not wrap round to 0, which /S would accept. Misspelled "--" words fall
// through to the one-letter options, where "-" is not a known letter.
TEST(ComparerCommandLine, InvalidParameterShowsTheArgumentUpperCased) {
  const InvalidCase cases[] = {
      {{"/"}, "/"},
      {{"-"}, "-"},
      {{"/X"}, "/X"},
      {{"-x"}, "-X"},
      {{"/e"}, "/E"},
      {{"/1"}, "/1"},
      {{"/ N"}, "/ N"},
      // A hyphen always starts an option, never a name.
      {{"-old.idx", "new.idx"}, "-OLD.IDX"},
      {{"-/x/y"}, "-/X/Y"},
      {{"/T"}, "/T"},
      {{"/T0"}, "/T0"},
      {{"/T000"}, "/T000"},
      {{"/T5,0"}, "/T5,0"},
      {{"/T5,"}, "/T5,"},
      {{"/T,5"}, "/T,5"},
      {{"/Tx"}, "/TX"},
      {{"/T-1"}, "/T-1"},
      {{"/T 5"}, "/T 5"},
      {{"/T5,x"}, "/T5,X"},
      {{"/T32768"}, "/T32768"},
      {{"/T5,32768"}, "/T5,32768"},
      {{"/T99999999999999999999999"}, "/T99999999999999999999999"},
      {{"/S"}, "/S"},
      {{"/S-1"}, "/S-1"},
      {{"/Sx"}, "/SX"},
      {{"/S+3"}, "/S+3"},
      {{"/S40000"}, "/S40000"},
      {{"/S32768"}, "/S32768"},
      {{"/S4294967296"}, "/S4294967296"},
      {{"--"}, "--"},
      {{"--HELP"}, "--HELP"},
      {{"--Help"}, "--HELP"},
      {{"--helpx"}, "--HELPX"},
      {{"--version=2"}, "--VERSION=2"},
      {{"--usage"}, "--USAGE"},
      {{"--no-limit"}, "--NO-LIMIT"},
      {{"--NO-LIMITS"}, "--NO-LIMITS"},
      {{"--no-limits=1"}, "--NO-LIMITS=1"},
      {{"/--no-limits"}, "/--NO-LIMITS"},
      {{"--LS"}, "--LS"},
      {{"--ls=1"}, "--LS=1"},
      {{"--l"}, "--L"},
      {{"/--help"}, "/--HELP"},
      // Upper-casing touches a to z only.
      {{"/x\xe9\xff"}, "/X\xe9\xff"},
      // Reported while walking, before the names are counted.
      {{"/Q"}, "/Q"},
      {{"old.idx", "/Q", "new.idx"}, "/Q"},
      // Arguments after the invalid one are not looked at.
      {{"/X", "/?"}, "/X"},
      {{"/X", "--help"}, "/X"},
      {{"/X", "--version"}, "/X"},
      {{"/X", "@missing"}, "/X"},
      {{"/X", "/Y"}, "/X"},
  };
  for (const InvalidCase& c : cases) {
    SCOPED_TRACE(describe(c.args));
    Outcome outcome = runCommandLine(c.args);
    EXPECT_EQ(outcome.status, 1);
    // An exact match also shows that nothing after the refused argument printed anything, such as
    // a second report or the message for missing names.
    EXPECT_EQ(outcome.output, invalid(c.shown));
  }
}

// Settings are filled in place and not rolled back, so a caller that gets status 1 holds a partly
// filled ComparerSettings.
TEST(ComparerCommandLine, ArgumentsBeforeAnInvalidOneHaveTakenEffect) {
  Outcome outcome = runCommandLine({"/N", "old.idx", "/S4", "/Lx.log", "/X", "/F", "new.idx"});
  EXPECT_EQ(outcome.status, 1);
  // Equality, not a bit test: /F stands after the invalid "/X" and must not have been reached, and
  // "/Lx.log" stores a name without setting defaultLogName.
  EXPECT_EQ(outcome.settings.options.flags, suppressNewMarks);
  EXPECT_EQ(outcome.settings.options.headerSkipLines, 4);
  EXPECT_EQ(outcome.settings.logName, "x.log");
  // "new.idx" is absent because the walk ended before it.
  EXPECT_EQ(outcome.settings.positional, std::vector<std::string>{"old.idx"});
}

// Runs that end before any comparison could start, either on request with status 0 or for lack of
// names with status 1.
struct EndingCase {
  std::vector<std::string> args;
  int status;
  std::string output;
};

// Help and version take effect where they stand, so "--help" before "/X" succeeds and a format
// file named after it is not opened. Only the character after the "/" or "-" is looked at for "?",
// hence "/?x" counts as help. Names are counted after the walk, which is why option-only lines
// reach the missing-names message.
TEST(ComparerCommandLine, UsageHelpVersionAndMissingNames) {
  const EndingCase cases[] = {
      {{"/?"}, 0, kUsage},
      {{"-?"}, 0, kUsage},
      {{"/?x"}, 0, kUsage},
      {{"old.idx", "new.idx", "/?"}, 0, kUsage},
      {{"/N", "/?", "/X"}, 0, kUsage},
      {{"--help"}, 0, kUsage},
      {{"old.idx", "new.idx", "--help"}, 0, kUsage},
      {{"--help", "/X"}, 0, kUsage},
      {{"--help", "@missing"}, 0, kUsage},
      {{"--version"}, 0, ""},
      {{"/N", "--version", "/X"}, 0, ""},
      {{"--version", "--help"}, 0, ""},
      {{}, 1, kMissing},
      {{"old.idx"}, 1, kMissing},
      {{"/N", "old.idx", "/Lx.log"}, 1, kMissing},
      {{"/L"}, 1, kMissing},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(describe(c.args));
    Outcome outcome = runCommandLine(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.output, c.output);
  }
}

// outputIndexName and logName are the final values, after the defaults have been derived from the
// newer name.
struct NamesCase {
  std::vector<std::string> args;
  std::vector<std::string> positional;
  std::string outputIndexName;
  std::string logName;
};

// Names are only stored here, not opened: the disk is empty and every row still proceeds. For
// "a.b/c.d/e.f.g" the last "/" is at index 7, so the search for "." starts at 8, finds index 9 and
// leaves "a.b/c.d/e" as the base. A backslash does not separate components, so "..\index.txt" is
// cut at its very first character. A fifth name is kept among the positional ones but changes
// neither derived name.
TEST(ComparerCommandLine, NamesAreGatheredAndDerivedAsTyped) {
  const std::string longName(300, 'n');
  const NamesCase cases[] = {
      {{"old.txt", "new.txt"}, {"old.txt", "new.txt"}, "new.NEW", "NUL"},
      {{"Old.Txt", "New.Txt"}, {"Old.Txt", "New.Txt"}, "New.NEW", "NUL"},
      {{"old", "index"}, {"old", "index"}, "index.NEW", "NUL"},
      {{"old", "index.tar.gz"}, {"old", "index.tar.gz"}, "index.NEW", "NUL"},
      {{"old", "..\\index.txt"}, {"old", "..\\index.txt"}, ".NEW", "NUL"},
      {{"old", ".index"}, {"old", ".index"}, ".NEW", "NUL"},
      // The base name ends at the first "." of the last path component.
      {{"old", "./new.txt"}, {"old", "./new.txt"}, "./new.NEW", "NUL"},
      {{"old", "../idx/index.txt"}, {"old", "../idx/index.txt"}, "../idx/index.NEW", "NUL"},
      {{"old", "dir.d/index"}, {"old", "dir.d/index"}, "dir.d/index.NEW", "NUL"},
      {{"old", "a.b/c.d/e.f.g"}, {"old", "a.b/c.d/e.f.g"}, "a.b/c.d/e.NEW", "NUL"},
      // A "/" argument with another "/" in it is a path, not an option.
      {{"/data/old.idx", "/data/New.Idx"},
       {"/data/old.idx", "/data/New.Idx"},
       "/data/New.NEW",
       "NUL"},
      {{"old", "new", "/L/x.log"}, {"old", "new", "/L/x.log"}, "/L/x.log", "NUL"},
      {{"old", "/N/"}, {"old", "/N/"}, "/N/.NEW", "NUL"},
      // Options, names and the order of the names among themselves.
      {{"/N", "old", "/D", "new", "/F", "out"}, {"old", "new", "out"}, "out", "NUL"},
      {{"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}, "c", "d"},
      {{"old", "", "x"}, {"old", "", "x"}, "x", "NUL"},
      // The log name: the fourth name, else L without a name, else the last L name, else NUL.
      {{"old.txt", "INDEX.TXT", "/L"}, {"old.txt", "INDEX.TXT"}, "INDEX.NEW", "INDEX.LOG"},
      {{"/l", "old", "new.txt"}, {"old", "new.txt"}, "new.NEW", "new.LOG"},
      {{"/L", "old", "../idx/index.txt", "out"},
       {"old", "../idx/index.txt", "out"},
       "out",
       "../idx/index.LOG"},
      {{"old.txt", "new.txt", "out.idx", "my.log", "/Lother.log"},
       {"old.txt", "new.txt", "out.idx", "my.log"},
       "out.idx",
       "my.log"},
      {{"/L", "old", "new", "out", "My.Log"}, {"old", "new", "out", "My.Log"}, "out", "My.Log"},
      {{"/Lother.log", "old", "new"}, {"old", "new"}, "new.NEW", "other.log"},
      {{"/LFirst.log", "-lSecond.Log", "old", "new"}, {"old", "new"}, "new.NEW", "Second.Log"},
      {{"/Lnamed.log", "/L", "old", "new.txt"}, {"old", "new.txt"}, "new.NEW", "new.LOG"},
      {{"/L", "/Lnamed.log", "old", "new.txt"}, {"old", "new.txt"}, "new.NEW", "new.LOG"},
      {{"-L/var/log/Korven.Log", "old", "new"}, {"old", "new"}, "new.NEW", "/var/log/Korven.Log"},
      {{"/Lnul", "old", "new"}, {"old", "new"}, "new.NEW", "nul"},
      // Names are held whole.
      {{"old", longName + ".txt"}, {"old", longName + ".txt"}, longName + ".NEW", "NUL"},
      {{"/L" + longName, "old", "new"}, {"old", "new"}, "new.NEW", longName},
      {{"old", "new", longName, longName + "l"},
       {"old", "new", longName, longName + "l"},
       longName,
       longName + "l"},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(describe(c.args));
    Outcome outcome = runCommandLine(c.args);
    ASSERT_EQ(outcome.status, kProceed) << outcome.output;
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.settings.positional, c.positional);
    EXPECT_EQ(outcome.settings.outputIndexName, c.outputIndexName);
    EXPECT_EQ(outcome.settings.logName, c.logName);
    // Compares with the arguments as given, which would fail if a name or option had been
    // upper-cased or cut in place.
    EXPECT_EQ(outcome.argsAfterwards, c.args);
  }
}

struct FormatCase {
  std::vector<std::string> args;
  int status;
  std::string output;
  // Whether a format file was accepted during the walk. It can be true along with status 1, since
  // a later error does not undo the load.
  bool loaded;
  // The pattern text in front of "%n", which tells the loaded files apart; it stays empty when no
  // file was accepted.
  std::string prefix = "";
};

// "fmt" and "Dir/Fmt.txt" parse, "other" parses to another pattern, "bad" does not.
void addFormatFiles(MemoryDisk& disk) {
  // Keys are the exact names to open. There is no "FMT" or "fmt.txt" here, so "@FMT" and
  // "@fmt.txt" fail to read, showing that neither case nor extension is adjusted.
  disk.files["fmt"] = "dirformat=Directory %n\n";
  disk.files["Dir/Fmt.txt"] = "dirformat=Area %n\n";
  disk.files["other"] = "dirformat=Other %n\n";
  disk.files["bad"] = "format=%n\n";
}

// The order of arguments decides which error is seen. "@fmt" alone is loaded and then fails for
// missing names; "@bad" before "/X" reports the file, and "/X" before "@bad" reports the option. A
// refusal for a second file or for mixing with --ls prints its own line first and the
// invalid-parameter report after it.
TEST(ComparerCommandLine, FormatFileIsLoadedWhileWalking) {
  const std::string twice = "Format file can't be specified more than once.\n";
  const std::string withListing = "Format file can't be used with --ls.\n";
  const FormatCase cases[] = {
      {{"@fmt", "old", "new"}, kProceed, "", true, "Directory "},
      {{"old", "@fmt", "new"}, kProceed, "", true, "Directory "},
      {{"old", "new", "out", "log", "@Dir/Fmt.txt"}, kProceed, "", true, "Area "},
      {{"@fmt"}, 1, kMissing, true, "Directory "},
      {{"@missing.txt", "old", "new"},
       1,
       "Error reading directory format from file MISSING.TXT\n",
       false},
      {{"@fmt.txt"}, 1, "Error reading directory format from file FMT.TXT\n", false},
      // Opened as typed, shown upper-cased.
      {{"@FMT", "old", "new"}, 1, "Error reading directory format from file FMT\n", false},
      {{"@"}, 1, "Error reading directory format from file \n", false},
      {{"@bad", "old", "new"}, 1, "Error parsing directory format from file BAD\n", false},
      {{"@bad", "/X"}, 1, "Error parsing directory format from file BAD\n", false},
      {{"/X", "@bad"}, 1, invalid("/X"), false},
      {{"@fmt", "/X"}, 1, invalid("/X"), true, "Directory "},
      // The second one is refused without being opened.
      // It is reported as typed: only options are upper-cased.
      {{"@fmt", "@missing"}, 1, twice + invalid("@missing"), true, "Directory "},
      {{"@fmt", "old", "@other", "new"}, 1, twice + invalid("@other"), true, "Directory "},
      {{"@fmt", "@Fmt.Txt"}, 1, twice + invalid("@Fmt.Txt"), true, "Directory "},
      // With --ls the later of the two is refused, as typed; a format file first is loaded.
      {{"--ls", "old", "@fmt", "new"}, 1, withListing + invalid("@fmt"), false},
      {{"old", "@fmt", "new", "--ls"}, 1, withListing + invalid("--ls"), true, "Directory "},
      {{"--ls", "@missing", "old", "new"}, 1, withListing + invalid("@missing"), false},
      {{"@fmt", "@other", "--ls"}, 1, twice + invalid("@other"), true, "Directory "},
      {{"@missing", "--ls"}, 1, "Error reading directory format from file MISSING\n", false},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(describe(c.args));
    // A new disk for each row, because the output is collected on the disk and is compared as a
    // whole.
    MemoryDisk disk;
    addFormatFiles(disk);
    Outcome outcome = runCommandLine(c.args, disk);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.output, c.output);
    EXPECT_EQ(outcome.settings.formatFileNamed, c.loaded);
    // Rows with --ls expect AutoDetect as well when no file was loaded: the listing is installed
    // only after a complete walk, and these rows are refused before that.
    EXPECT_EQ(outcome.classifier.active,
              c.loaded ? HeaderFormat::UserPattern : HeaderFormat::AutoDetect);
    EXPECT_EQ(outcome.classifier.pattern.prefixText, c.prefix);
  }
}

// The long options are matched before the one-letter ones and may stand before, between or after
// the names without being taken for one.
TEST(ComparerCommandLine, NoLimitsAnywhereAmongTheArguments) {
  const std::vector<std::vector<std::string>> lines = {
      {"--no-limits", "old", "new"},
      {"old", "--no-limits", "new", "out"},
      {"old", "new", "/N", "--no-limits"},
  };
  for (const std::vector<std::string>& args : lines) {
    SCOPED_TRACE(describe(args));
    Outcome outcome = runCommandLine(args);
    ASSERT_EQ(outcome.status, kProceed);
    EXPECT_TRUE(outcome.settings.options.noLimits);
    EXPECT_EQ(outcome.settings.olderName(), "old");
    EXPECT_EQ(outcome.settings.newerName(), "new");
  }
  // The limits stay in force unless asked otherwise.
  EXPECT_FALSE(runCommandLine({"old", "new"}).settings.options.noLimits);
  // Taken where it stands: an invalid option before it ends the walk first.
  Outcome early = runCommandLine({"/X", "--no-limits", "old", "new"});
  EXPECT_EQ(early.status, 1);
  EXPECT_FALSE(early.settings.options.noLimits);
}

// --ls also turns on noLimits, without --no-limits being given. Repeating it is harmless, as it
// sets the same two fields again, whereas a second format file is refused.
TEST(ComparerCommandLine, ListingAnywhereAmongTheArgumentsLiftsTheLimits) {
  const std::vector<std::vector<std::string>> lines = {
      {"--ls", "old", "new"},
      {"old", "--ls", "new", "out"},
      {"old", "new", "/N", "--ls", "--ls"},
  };
  for (const std::vector<std::string>& args : lines) {
    SCOPED_TRACE(describe(args));
    Outcome outcome = runCommandLine(args);
    ASSERT_EQ(outcome.status, kProceed);
    EXPECT_TRUE(outcome.settings.options.listing);
    EXPECT_TRUE(outcome.settings.options.noLimits);
    // The classifier is switched by useListing after the last argument, so this also shows that
    // the walk ran to its end.
    EXPECT_EQ(outcome.classifier.active, HeaderFormat::Listing);
    EXPECT_EQ(outcome.settings.positional[1], "new");
  }
  Outcome plain = runCommandLine({"old", "new"});
  EXPECT_FALSE(plain.settings.options.listing);
  EXPECT_EQ(plain.classifier.active, HeaderFormat::AutoDetect);
  // The marks are those of the set as the walk leaves it, a letter in either case.
  Outcome marks = runCommandLine({"--ls", "old", "new", "/Cx!"});
  // /C stores its list upper-cased, as "X!", so finding the small "x" shows that the marks accept
  // both cases of a letter.
  EXPECT_TRUE(marks.classifier.listingMarks.has('x'));
  EXPECT_TRUE(marks.classifier.listingMarks.has('X'));
  EXPECT_TRUE(marks.classifier.listingMarks.has('!'));
  EXPECT_FALSE(marks.classifier.listingMarks.has('@'));
  Outcome early = runCommandLine({"/X", "--ls", "old", "new"});
  EXPECT_EQ(early.status, 1);
  EXPECT_FALSE(early.settings.options.listing);
}

// The third and fourth names have fixed meanings, so a format file counted as a name would shift
// them: "new" would become the output name and "out" the log name.
TEST(ComparerCommandLine, FormatFileArgumentIsNotAName) {
  MemoryDisk disk;
  addFormatFiles(disk);
  Outcome outcome = runCommandLine({"old", "@fmt", "new", "out"}, disk);
  ASSERT_EQ(outcome.status, kProceed);
  EXPECT_EQ(outcome.settings.positional, (std::vector<std::string>{"old", "new", "out"}));
  EXPECT_EQ(outcome.settings.outputIndexName, "out");
  EXPECT_EQ(outcome.settings.logName, "NUL");
}

}  // namespace
}  // namespace korven
