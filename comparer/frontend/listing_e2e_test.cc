// Whole comparisons of ls -lR listings (--ls) through the program: every byte of the new index,
// the log and the console that a run leaves.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/run_program.h"

namespace {

// The cases fill this by position, so the order of the fields matters: {2, 2, 0, 0, 0, 1, 0, 1} is
// two directories on each side, one new file and one deleted file.
struct Counts {
  int olderDirectories;
  int newerDirectories;
  int differences;
  int newDirectories;
  int deletedDirectories;
  int newFiles;
  int changedFiles;
  int deletedFiles;
};

// Expected consoles start with this, and its length is also used to cut the banner off the help
// text.
const std::string kBanner = "\nKORVEN FTP-index analyzer program, version 2.1\n\n";

// Only 1 takes the singular, so 0 gives " directories". Both words bring their own leading space,
// which also lets a phrase such as " new file" be passed.
std::string count(int n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

// The console of a successful run on old, new, out and log.
std::string report(const Counts& c) {
  // Zero has its own wording here: "no differences", not "0 differences".
  std::string differences =
      c.differences == 0 ? "no differences encountered.\n"
                         : count(c.differences, " difference", " differences") + " encountered.\n";
  // The names appear in capitals although the arguments are typed in small letters. The counts of
  // deleted directories and files are followed by "not found", not by "deleted".
  return kBanner + "Performing pass 1 (read pass):\nOLD: done.\nNEW: done.\n" +
         "Comparing directory lists ... " + differences +
         "Performing pass 2 (read/write pass):\ndone.\n\n"
         "New index written to file OUT\nLog written to file LOG\n" +
         count(c.olderDirectories, " directory", " directories") + " in OLD, " +
         count(c.newerDirectories, " directory", " directories") + " in NEW\n(" +
         count(c.newDirectories, " new directory", " new directories") + ", " +
         count(c.deletedDirectories, " directory", " directories") + " not found)\n" +
         count(c.newFiles, " new file", " new files") + ", " +
         count(c.changedFiles, " changed file", " changed files") + ", " +
         count(c.deletedFiles, " file", " files") + " not found\n";
}

// Puts the log together from the sections a case expects and the totals it claims, so a wrong
// count fails the log as well as the console.
std::string logFile(const std::string& body, const Counts& c) {
  std::string log = "KORVEN Log File\nInput files: OLD, NEW\nNew index file: OUT\n\n" + body;
  // The differences are left out of the sum because new and deleted directories already stand for
  // them: one of each makes the 2 differences of CaseAndDashCount.
  if (c.newDirectories + c.deletedDirectories + c.newFiles + c.changedFiles + c.deletedFiles == 0) {
    return log + "No changes found!\n";
  }
  // A body that ends with an empty line is followed by a second one from here, ahead of the
  // summary.
  return log + "\n** Summary **\n   New directories: " + std::to_string(c.newDirectories) +
         "\n   Deleted directories: " + std::to_string(c.deletedDirectories) +
         "\n   New files: " + std::to_string(c.newFiles) +
         "\n   Changed files: " + std::to_string(c.changedFiles) +
         "\n   Deleted files: " + std::to_string(c.deletedFiles) + "\n";
}

// Runs the built program once, on the given files alone. The result holds its exit status, its
// console and the files present afterwards, inputs included.
harness::ProgramResult korven(std::vector<std::string> args,
                              std::map<std::string, std::string> files) {
  harness::ProgramRun run;
  run.args = std::move(args);
  run.files = std::move(files);
  return harness::runProgram(KORVEN_BINARY, run);
}

// Entry lines as ls writes them, after the mode (and the marks before it).
std::string file(const std::string& rest) {
  return "-rw-r--r-- 1 ftp ftp " + rest + "\n";
}
// An entry like this only names a directory. The directories that the counts speak of come from
// headers, or from the lines ahead of the first header.
std::string dir(const std::string& rest) {
  return "drwxr-xr-x 2 ftp ftp " + rest + "\n";
}

// One comparison: two listings go in, and the new index, the middle part of the log and the counts
// are expected back. The rest of the log and the whole console are derived from the counts.
struct ListingCase {
  const char* name;
  std::vector<std::string> options;  // --ls, then these, then old, new, out and log
  std::string older;
  std::string newer;
  std::string index;
  std::string logBody;
  Counts counts;
};

// Keeps failure messages to the case name instead of a dump of whole listings.
void PrintTo(const ListingCase& c, std::ostream* os) {
  *os << c.name;
}

class ListingRun : public testing::TestWithParam<ListingCase> {};

TEST_P(ListingRun, WritesTheNewIndexAndTheLog) {
  const ListingCase& c = GetParam();
  std::vector<std::string> args = {"--ls"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  // The four names come last and in this order: the older listing, the newer one, then the index
  // and the log to be written.
  args.insert(args.end(), {"old", "new", "out", "log"});
  harness::ProgramResult result = korven(args, {{"old", c.older}, {"new", c.newer}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, report(c.counts));
  EXPECT_EQ(result.files["out"], c.index);
  EXPECT_EQ(result.files["log"], logFile(c.logBody, c.counts));
  // The two inputs, the index and the log: a run leaves no other file behind.
  EXPECT_EQ(result.files.size(), 4u);
}

// The form with a header for the top directory and "./" before the others. It ends just after the
// header and total of pub, so entries that a case appends belong to pub, not to the top.
const std::string kGnu = ".:\ntotal 2\n" + dir("512 Mar  1  1994 pub") +
                         file("882 Mar  1  1994 README") + "\n./pub:\ntotal 2\n";
// Holds the same entries as kGnu, so that a comparison of the two forms finds no difference in the
// top directory. It ends inside pub as well.
const std::string kBsd = "total 2\n" + dir("512 Mar  1  1994 pub") +
                         file("882 Mar  1  1994 README") + "\npub:\ntotal 2\n";
// Used for the log and for the comment block in the index. The directory name that follows is
// spelled as in the newer listing: "./pub" when that one is the GNU form, "pub" when it is the BSD
// form.
const std::string kDeletedFromPub = "** Deleted or replaced files from directory ";

// In the first two cases a.zip is on both sides and keeps the "@" of the older listing, new.zip is
// marked, and gone.zip is listed as deleted in both the index and the log. In the third, x loses
// its old marker but keeps "@", and y is changed because its size went from 2 to 3. The total that
// went from 3 to 4 is copied from the newer listing and counts as no change.
INSTANTIATE_TEST_SUITE_P(
    Forms, ListingRun,
    testing::Values(
        // BSD ls writes no header for the top directory, and "pub" for "./pub".
        ListingCase{"BsdAgainstGnu",
                    {"/D"},
                    kBsd + "@" + file("10 Mar  1  1994 a.zip") + file("20 Mar  1  1994 gone.zip"),
                    kGnu + file("10 Mar  1  1994 a.zip") + file("30 Mar  2  1994 new.zip"),
                    kGnu + "@" + file("10 Mar  1  1994 a.zip") + "**NEW** " +
                        file("30 Mar  2  1994 new.zip") + "#COMMENT NOCOPY\n" + kDeletedFromPub +
                        "./pub\n" + file("20 Mar  1  1994 gone.zip") + "#ENDCOMMENT\n\n",
                    "** New files in directory ./pub\n" + file("30 Mar  2  1994 new.zip") + "\n" +
                        kDeletedFromPub + "./pub\n" + file("20 Mar  1  1994 gone.zip") + "\n",
                    {2, 2, 0, 0, 0, 1, 0, 1}},
        // Its top directory holds every line up to the first header, a title included.
        ListingCase{"GnuAgainstBsd",
                    {"/D"},
                    kGnu + "@" + file("10 Mar  1  1994 a.zip") + file("20 Mar  1  1994 gone.zip"),
                    "Site listing\n" + kBsd + file("10 Mar  1  1994 a.zip") +
                        file("30 Mar  2  1994 new.zip"),
                    "Site listing\n" + kBsd + "@" + file("10 Mar  1  1994 a.zip") + "**NEW** " +
                        file("30 Mar  2  1994 new.zip") + "#COMMENT NOCOPY\n" + kDeletedFromPub +
                        "pub\n" + file("20 Mar  1  1994 gone.zip") + "#ENDCOMMENT\n\n",
                    "** New files in directory pub\n" + file("30 Mar  2  1994 new.zip") + "\n" +
                        kDeletedFromPub + "pub\n" + file("20 Mar  1  1994 gone.zip") + "\n",
                    {2, 2, 0, 0, 0, 1, 0, 1}},
        // Lines that name no file stay as they are; a marker of an earlier run is replaced by
        // the one that is true now (y has changed).
        ListingCase{"TotalsMessagesAndMarkersOfAnEarlierRun",
                    {"/D"},
                    ".:\ntotal 3\n**NEW** @" + file("1 Jan  1  2000 x") + "**NEW** " +
                        file("2 Jan  1  2000 y") +
                        "ls: cannot open directory ./secret: Permission denied\n",
                    ".:\ntotal 4\n**NEW** " + file("1 Jan  1  2000 x") + "**NEW** " +
                        file("3 Jan  1  2000 y") + "**NEW** total 0\n" +
                        "ls: cannot open directory ./secret: Permission denied\n",
                    ".:\ntotal 4\n@" + file("1 Jan  1  2000 x") + "**NEW** " +
                        file("3 Jan  1  2000 y") + "total 0\n" +
                        "ls: cannot open directory ./secret: Permission denied\n",
                    "** Changed files in directory .\n" + file("3 Jan  1  2000 y") + "\n",
                    {1, 1, 0, 0, 0, 0, 1, 0}}),
    [](const testing::TestParamInfo<ListingCase>& info) { return info.param.name; });

// Three marks on a, the two-character "^-" on b and none on c, to show how many are carried over
// and that a missing one stays missing.
const std::string kMarkedOlder = ".:\n@%^" + file("1 Jan  1  2000 a") + "^-" +
                                 file("2 Jan  1  2000 b") + file("3 Jan  1  2000 c");
// The newer listing has marks of its own on a and c, and d is in this listing only, so d has no
// older entry to take marks from.
const std::string kMarkedNewer = ".:\n?" + file("1 Jan  1  2000 a") + file("2 Jan  1  2000 b") +
                                 "?" + file("3 Jan  1  2000 c") + "?" + file("4 Jan  1  2000 d");
// The top directory is called "." here because the newer listings that use this start with the
// header ".:".
const std::string kNewInTop = "** New files in directory .\n";

// With the default rule a becomes "@%": its third older mark and the newer "?" are both dropped,
// and c loses its "?" too. With /B the newer mark follows the older ones, so a becomes "@%?" and c
// keeps "?". The new file d keeps its "?" either way. With /Cxy the older line of b is no entry
// because of its "@", so b counts as new and nothing counts as deleted.
INSTANTIATE_TEST_SUITE_P(
    Marks, ListingRun,
    testing::Values(
        // The older entry's first two marks, then the newer line after its own.
        ListingCase{"CarriedOver",
                    {"/D"},
                    kMarkedOlder,
                    kMarkedNewer,
                    ".:\n@%" + file("1 Jan  1  2000 a") + "^-" + file("2 Jan  1  2000 b") +
                        file("3 Jan  1  2000 c") + "**NEW** ?" + file("4 Jan  1  2000 d"),
                    kNewInTop + "?" + file("4 Jan  1  2000 d") + "\n",
                    {1, 1, 0, 0, 0, 1, 0, 0}},
        ListingCase{"OfBothSetsWithB",
                    {"/D", "/B"},
                    kMarkedOlder,
                    kMarkedNewer,
                    ".:\n@%?" + file("1 Jan  1  2000 a") + "^-" + file("2 Jan  1  2000 b") + "?" +
                        file("3 Jan  1  2000 c") + "**NEW** ?" + file("4 Jan  1  2000 d"),
                    kNewInTop + "?" + file("4 Jan  1  2000 d") + "\n",
                    {1, 1, 0, 0, 0, 1, 0, 0}},
        // Letters of /C in either case, carried as they stand; "@" is no mark then, so its line
        // names no file and is never listed as deleted.
        ListingCase{"LettersAsMarks",
                    {"/D", "/Cxy"},
                    ".:\nxY" + file("1 Jan  1  2000 a") + "@" + file("2 Jan  1  2000 b"),
                    ".:\n" + file("1 Jan  1  2000 a") + file("2 Jan  1  2000 b"),
                    ".:\nxY" + file("1 Jan  1  2000 a") + "**NEW** " + file("2 Jan  1  2000 b"),
                    kNewInTop + file("2 Jan  1  2000 b") + "\n",
                    {1, 1, 0, 0, 0, 1, 0, 0}}),
    [](const testing::TestParamInfo<ListingCase>& info) { return info.param.name; });

// Each pair differs or not as its name says; the year and the time of day never differ.
const std::string kChangesOlder =
    "./d:\n" + file("100 Jul 12  2000 same-either-way") + file("100 Jul 12 04:44 time") +
    file("100 Jul 12  2000 size") + file("100 Jul 12  2000 day") +
    file("100 2000-07-12 iso-without-time") + file("100 Jul 12  2000 year") +
    "lrwxrwxrwx 1 ftp ftp 1 Jul 12  2000 link -> x\n" + dir("512 Jul 12  2000 directory") +
    "crw-rw-rw- 1 ftp ftp 1,   3 Jul 12  2000 null\n@" + file("5 Jul 12  2000 marked");
// Line by line against the older listing: a time differs from another time and a year from another
// year, but a year against a time of day is no change, nor is an ISO date against the same day
// written out. A link differs by its target. A directory entry never counts, though its size and
// date both moved here, and the spaces within the device numbers "1,   3" make no difference. The
// last entry differs in size and has a mark only on the older side.
const std::string kChangesNewer =
    "./d:\n" + file("100 Jul 12 04:44 same-either-way") + file("100 Jul 12 04:45 time") +
    file("101 Jul 12  2000 size") + file("100 Jul 13  2000 day") +
    file("100 Jul 12 04:44:09 2000 iso-without-time") + file("100 Jul 12  2001 year") +
    "lrwxrwxrwx 1 ftp ftp 1 Jul 12  2000 link -> y\n" + dir("1024 Aug  1  2001 directory") +
    "crw-rw-rw- 1 ftp ftp 1,3 Jul 12  2000 null\n" + file("6 Jul 12  2000 marked");
// The six changed entries in the order of the newer listing and with its values. The "@" that ends
// the link's string belongs to the next line: it is the older mark carried over to the changed
// file.
const std::string kChangedLines = file("100 Jul 12 04:45 time") + file("101 Jul 12  2000 size") +
                                  file("100 Jul 13  2000 day") + file("100 Jul 12  2001 year") +
                                  "lrwxrwxrwx 1 ftp ftp 1 Jul 12  2000 link -> y\n@" +
                                  file("6 Jul 12  2000 marked");
// The log lists the lines without "**NEW**", and the same text serves both cases below, since
// option N must not alter the log.
const std::string kChangedLog = "** Changed files in directory ./d\n" + kChangedLines + "\n";

// The index is the newer listing in its own spelling, so unchanged entries show "04:44" and "1,3"
// as the newer side has them. A marker goes before the carried mark, as in "**NEW** @". All six
// lines count as changed files and none as new or deleted, with or without option N.
INSTANTIATE_TEST_SUITE_P(
    Changes, ListingRun,
    testing::Values(
        ListingCase{"MarkedAsNew",
                    {"/D"},
                    kChangesOlder,
                    kChangesNewer,
                    "./d:\n" + file("100 Jul 12 04:44 same-either-way") + "**NEW** " +
                        file("100 Jul 12 04:45 time") + "**NEW** " + file("101 Jul 12  2000 size") +
                        "**NEW** " + file("100 Jul 13  2000 day") +
                        file("100 Jul 12 04:44:09 2000 iso-without-time") + "**NEW** " +
                        file("100 Jul 12  2001 year") +
                        "**NEW** lrwxrwxrwx 1 ftp ftp 1 Jul 12  2000 link -> y\n" +
                        dir("1024 Aug  1  2001 directory") +
                        "crw-rw-rw- 1 ftp ftp 1,3 Jul 12  2000 null\n**NEW** @" +
                        file("6 Jul 12  2000 marked"),
                    kChangedLog,
                    {1, 1, 0, 0, 0, 0, 6, 0}},
        // Option N leaves the mark out of the new index only.
        ListingCase{
            "WithN",
            {"/D", "/N"},
            kChangesOlder,
            kChangesNewer,
            "./d:\n" + file("100 Jul 12 04:44 same-either-way") + file("100 Jul 12 04:45 time") +
                file("101 Jul 12  2000 size") + file("100 Jul 13  2000 day") +
                file("100 Jul 12 04:44:09 2000 iso-without-time") + file("100 Jul 12  2001 year") +
                "lrwxrwxrwx 1 ftp ftp 1 Jul 12  2000 link -> y\n" +
                dir("1024 Aug  1  2001 directory") +
                "crw-rw-rw- 1 ftp ftp 1,3 Jul 12  2000 null\n@" + file("6 Jul 12  2000 marked"),
            kChangedLog,
            {1, 1, 0, 0, 0, 0, 6, 0}}),
    [](const testing::TestParamInfo<ListingCase>& info) { return info.param.name; });

// The "-old" and "-new" names differ only after this part. A comparison that stopped at 50
// characters would pair them and report one changed file, not one new and one deleted.
const std::string kLong = std::string(50, 'n');  // names alike in their first 50 characters
// 132 characters with the "./", so the header line is past 129 characters even before its colon.
const std::string kLongDirectory = "./" + std::string(130, 'd');

// The "-kept" name also has a space in it, and its entry line comes to 142 characters; it must
// match as a whole to carry its "@" over. In the second case README has the size and date of
// Readme and is still a new file beside a deleted one, so the run counts two new, two deleted and
// none changed. Pub and pub likewise make one deleted and one new directory, which are the two
// differences.
INSTANTIATE_TEST_SUITE_P(
    Names, ListingRun,
    testing::Values(
        // Whole: past 50 characters, past 129 characters of the line, in a header too.
        ListingCase{"LongerThan50AndLinesLongerThan129",
                    {"/D"},
                    kLongDirectory + ":\n@" + file("1 Jan  1  2000 " + kLong + "-kept " + kLong) +
                        file("2 Jan  1  2000 " + kLong + "-old"),
                    kLongDirectory + ":\n" + file("1 Jan  1  2000 " + kLong + "-kept " + kLong) +
                        file("2 Jan  1  2000 " + kLong + "-new"),
                    kLongDirectory + ":\n@" + file("1 Jan  1  2000 " + kLong + "-kept " + kLong) +
                        "**NEW** " + file("2 Jan  1  2000 " + kLong + "-new") +
                        "#COMMENT NOCOPY\n" + kDeletedFromPub + kLongDirectory + "\n" +
                        file("2 Jan  1  2000 " + kLong + "-old") + "#ENDCOMMENT\n\n",
                    "** New files in directory " + kLongDirectory + "\n" +
                        file("2 Jan  1  2000 " + kLong + "-new") + "\n" + kDeletedFromPub +
                        kLongDirectory + "\n" + file("2 Jan  1  2000 " + kLong + "-old") + "\n",
                    {1, 1, 0, 0, 0, 1, 0, 1}},
        // The same bytes or another file: case counts, and '-' is no '_'; so for directories.
        ListingCase{
            "CaseAndDashCount",
            {"/D"},
            ".:\n" + file("1 Jan  1  2000 Readme") + file("2 Jan  1  2000 my-tool.zip") +
                "\n./Pub:\n",
            ".:\n" + file("1 Jan  1  2000 README") + file("2 Jan  1  2000 my_tool.zip") +
                "\n./pub:\n",
            "#COMMENT NOCOPY\n** Deleted directories:\n  ./Pub\n#ENDCOMMENT\n\n"
            ".:\n**NEW** " +
                file("1 Jan  1  2000 README") + "**NEW** " + file("2 Jan  1  2000 my_tool.zip") +
                "\n#COMMENT NOCOPY\n" + kDeletedFromPub + ".\n" + file("1 Jan  1  2000 Readme") +
                file("2 Jan  1  2000 my-tool.zip") + "#ENDCOMMENT\n\n** NEW DIRECTORY **\n./pub:\n",
            "** Deleted directories:\n  ./Pub\n\n" + kNewInTop + file("1 Jan  1  2000 README") +
                file("2 Jan  1  2000 my_tool.zip") + "\n" + kDeletedFromPub + ".\n" +
                file("1 Jan  1  2000 Readme") + file("2 Jan  1  2000 my-tool.zip") +
                "\n** NEW DIRECTORY **\n./pub:\n",
            {2, 2, 2, 1, 1, 2, 0, 2}}),
    [](const testing::TestParamInfo<ListingCase>& info) { return info.param.name; });

// Listings are read without limits: 300 directories, each of 600 lines.
TEST(ListingRun, MoreThan230DirectoriesOfMoreThan500Lines) {
  // No empty line is put between the directories, so each header has to be recognised right after
  // an entry. That makes 300 times 601 lines, 180300 in all.
  std::string older;
  for (int d = 1; d <= 300; ++d) {
    older += "./d" + std::to_string(d) + ":\n";
    for (int f = 1; f <= 600; ++f) older += file("1 Jan  1  2000 f" + std::to_string(f));
  }
  // The extra entry comes at the very end and so falls into the last directory, d300. It is
  // reported as the only new file just when everything before it has been read and matched.
  std::string newer = older + file("2 Jan  1  2000 new");
  harness::ProgramResult result =
      korven({"--ls", "/D", "old", "new", "out", "log"}, {{"old", older}, {"new", newer}});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, report({300, 300, 0, 0, 0, 1, 0, 0}));
  // Apart from the marker on the last line, the index must repeat all of the input unchanged.
  EXPECT_EQ(result.files["out"], older + "**NEW** " + file("2 Jan  1  2000 new"));
}

// The later of --ls and a format file is refused, as typed, before any file is opened.
TEST(ListingRun, FormatFileCannotBeUsedWithIt) {
  harness::ProgramResult help = korven({"--help"}, {});
  // Takes the expected usage text from the program's own help, so that a new wording there needs
  // no change here. The help has to begin with the banner for this cut to be right.
  const std::string usage = help.output.substr(kBanner.size());
  const std::string refusal = "Format file can't be used with --ls.\n";
  // The format file exists, so the refusal cannot come from failing to open it.
  const std::map<std::string, std::string> files = {
      {"old", ".:\n"}, {"new", ".:\n"}, {"fmt", "dirformat=%n:\n"}};
  // Both orders are tried, and the message must name whichever of the two came second: "@fmt" in
  // the first run, "--ls" in the second.
  for (auto [args, shown] :
       {std::pair{std::vector<std::string>{"--ls", "old", "new", "@fmt"}, "@fmt"},
        std::pair{std::vector<std::string>{"@fmt", "old", "--ls", "new"}, "--ls"}}) {
    harness::ProgramResult result = korven(args, files);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, kBanner + refusal + "Invalid parameter: " + shown + "\n\n" + usage);
    // Comparing the whole map shows that the inputs are unchanged and that no index or log was
    // created.
    EXPECT_EQ(result.files, files);
  }
}

// A listing with neither a header nor an entry has no directory.
TEST(ListingRun, NoDirectoriesWithoutHeaderOrEntry) {
  // The older listing has a header, which is enough for a directory without entries. The newer one
  // has only a total, so the message names NEW.
  harness::ProgramResult result =
      korven({"--ls", "/D", "old", "new", "out"}, {{"old", ".:\n"}, {"new", "total 0\n"}});
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output, kBanner +
                               "No directories found in file NEW\n"
                               "Index file not generated, no log file generated\n");
  // Only the two inputs are left: the run stops before it creates the index.
  EXPECT_EQ(result.files.size(), 2u);
}

// The first listing has no top directory; the new index gives it the marker that, read as the
// older listing next time, announces it.
TEST(ListingRun, NewTopDirectoryFoundAgainNextTime) {
  // Starts with a header other than the top one, so this listing has one directory, pub.
  const std::string older = "pub:\n" + file("1 Jan  1  2000 a");
  // The lines ahead of "pub:" form a top directory without a header, which makes two directories
  // here.
  const std::string newer =
      "total 1\n" + file("9 Jan  1  2000 top") + "\npub:\n" + file("1 Jan  1  2000 a");
  // The newer listing with one line put before it. The entry "top" gets no "**NEW**" of its own,
  // because the marker already covers the whole directory, and the counts have no new file either.
  const std::string index = "** NEW DIRECTORY **\ntotal 1\n" + file("9 Jan  1  2000 top") +
                            "\npub:\n" + file("1 Jan  1  2000 a");
  harness::ProgramResult first =
      korven({"--ls", "/D", "old", "new", "out", "log"}, {{"old", older}, {"new", newer}});
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.output, report({1, 2, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(first.files["out"], index);
  // The log takes the new directory whole, up to and including the empty line ahead of "pub:".
  EXPECT_EQ(first.files["log"],
            logFile("** NEW DIRECTORY **\ntotal 1\n" + file("9 Jan  1  2000 top") + "\n",
                    {1, 2, 1, 1, 0, 0, 0, 0}));
  // The index of the first run now serves as the older listing. Its first line makes the top
  // directory known, so both sides have two directories and nothing differs.
  harness::ProgramResult next =
      korven({"--ls", "/D", "old", "new", "out", "log"}, {{"old", index}, {"new", newer}});
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(next.output, report({2, 2, 0, 0, 0, 0, 0, 0}));
  // The marker is not passed on: the second index is the newer listing byte for byte.
  EXPECT_EQ(next.files["out"], newer);
}

}  // namespace
