/*
 * Checks the two steps of the command line, taking out the options and then checking the file
 * names, by the status returned, the fields filled in and the exact text shown. Each case has a
 * fresh in-memory disk that supplies the typed input and collects what the Console writes,
 * compared after flush(). A status without a value means that the program goes on.
 */
#include "cleaner/cleaner_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cleaner/console_texts_test.h"
#include "cleaner/memory_disk.h"

namespace korsweep {
namespace {

using Names = std::vector<std::string>;

// The parser upper-cases the argument before showing it, so callers pass "/X" for "/x".
std::string invalid(const std::string& shown) {
  return "Invalid parameter: " + shown + "\n\n" + kUsage;
}

TEST(ParseCleanerOptionsTest, Table) {
  constexpr std::optional<int> kGoOn;
  // Options are handled from left to right and the first that ends the program decides: "/?"
  // before "/x" gives 0, the other way round 1. "--help" and "--version" are compared before
  // upper-casing, so "--HELP" is invalid.
  struct {
    Names arguments;
    std::optional<int> status;
    Names fileNames;  // when going on
    bool cleanAllComments;
    std::string output;
  } cases[] = {
      {{}, kGoOn, {}, false, ""},
      {{"in.idx", "out.idx"}, kGoOn, {"in.idx", "out.idx"}, false, ""},
      {{"/c", "in.idx"}, kGoOn, {"in.idx"}, true, ""},
      {{"in.idx", "-C"}, kGoOn, {"in.idx"}, true, ""},
      {{"/COMMENTS", "in.idx"}, kGoOn, {"in.idx"}, true, ""},
      {{"a", "-cxyz", "b", "c"}, kGoOn, {"a", "b", "c"}, true, ""},
      {{"/data/old.idx", "../x/y"}, kGoOn, {"/data/old.idx", "../x/y"}, false, ""},
      {{"/c/", "//"}, kGoOn, {"/c/", "//"}, false, ""},  // another '/' makes a path
      {{""}, kGoOn, {""}, false, ""},
      {{"/?"}, 0, {}, false, kUsage},
      {{"in.idx", "out.idx", "-?"}, 0, {}, false, kUsage},
      {{"/?", "/x"}, 0, {}, false, kUsage},
      {{"/x", "/?"}, 1, {}, false, invalid("/X")},
      {{"in.idx", "/x"}, 1, {}, false, invalid("/X")},
      {{"-"}, 1, {}, false, invalid("-")},
      {{"/"}, 1, {}, false, invalid("/")},
      {{"-x/y"}, 1, {}, false, invalid("-X/Y")},  // a dash always makes an option
      {{"-n\xe9"}, 1, {}, false, invalid("-N\xe9")},
      {{"--help"}, 0, {}, false, kUsage},
      {{"in.idx", "--version"}, 0, {}, false, ""},
      {{"/q", "--help"}, 1, {}, false, invalid("/Q")},
      {{"--HELP"}, 1, {}, false, invalid("--HELP")},
      {{"--verbose"}, 1, {}, false, invalid("--VERBOSE")},
      {{"--c"}, 1, {}, false, invalid("--C")},
  };
  for (auto& test : cases) {
    MemoryDisk disk;
    Console console(disk);
    CleanerOptions options;
    // A copy, because parsing moves names and upper-cases options in place, while the row is still
    // needed for the messages.
    Names arguments = test.arguments;
    std::optional<int> status = parseCleanerOptions(arguments, options, console);
    console.flush();
    std::string shown = test.arguments.empty() ? "" : test.arguments[0];
    EXPECT_EQ(status, test.status) << shown;
    EXPECT_EQ(disk.output(), test.output) << shown;
    // On an early return the list has not been shortened yet, so it is compared only when parsing
    // ran to its end.
    if (!status) {
      EXPECT_EQ(arguments, test.fileNames) << shown;
      EXPECT_EQ(options.cleanAllComments, test.cleanAllComments) << shown;
    }
  }
}

const std::string kQuestion = "Overwrite input file (Y|N)? ";

TEST(CheckCleanerArgumentsTest, OverwriteQuestion) {
  constexpr std::optional<int> kGoOn;
  // Each character before a Y or N costs one more question: "maybe" asks three times, for m, a and
  // y, and the "be" is dropped. After N no line end follows the question; after Y or the end of
  // input one does.
  struct {
    const char* input;
    std::optional<int> status;
    std::string output;
  } cases[] = {
      {"Y\n", kGoOn, kQuestion + "\n"},
      {"y", kGoOn, kQuestion + "\n"},
      {"yes\n", kGoOn, kQuestion + "\n"},
      {" \t\n\r\v\f y", kGoOn, kQuestion + "\n"},
      {"maybe\n", kGoOn, kQuestion + kQuestion + kQuestion + "\n"},
      {"n\n", 1, kQuestion},
      {"No", 1, kQuestion},
      {"", 1, kQuestion + "\n"},
      {"\n\n", 1, kQuestion + "\n"},
      {"x\n", 1, kQuestion + kQuestion + "\n"},
  };
  for (const auto& test : cases) {
    MemoryDisk disk;
    disk.setInput(test.input);
    Console console(disk);
    CleanerFiles files;
    std::optional<int> status = checkCleanerArguments({"in.idx"}, files, console);
    console.flush();
    EXPECT_EQ(status, test.status) << test.input;
    EXPECT_EQ(disk.output(), test.output) << test.input;
    // !status is true when there is no exit status, so the flag must be set exactly when the
    // program goes on.
    EXPECT_EQ(files.overwriteInput, !status) << test.input;
    EXPECT_EQ(files.outputName, "");
    EXPECT_EQ(files.indexName, "in.idx");
  }
}

TEST(CheckCleanerArgumentsTest, OutFileNames) {
  MemoryDisk disk;
  Console console(disk);
  CleanerFiles files;
  const std::string longName(300, 'o');  // names are held whole
  // A second name settles where the output goes, so no question is asked and no input is needed.
  EXPECT_EQ(checkCleanerArguments({"In.Idx", longName, "ignored"}, files, console), std::nullopt);
  EXPECT_EQ(files.indexName, "In.Idx");  // as typed
  EXPECT_EQ(files.outputName, longName);
  EXPECT_FALSE(files.overwriteInput);
  console.flush();
  EXPECT_EQ(disk.output(), "");
}

TEST(CheckCleanerArgumentsTest, MissingFileName) {
  MemoryDisk disk;
  Console console(disk);
  CleanerFiles files;
  EXPECT_EQ(checkCleanerArguments({}, files, console), 1);
  console.flush();
  EXPECT_EQ(disk.output(), "Missing one or more required parameters.\n\n" + kUsage);
}

}  // namespace
}  // namespace korsweep
