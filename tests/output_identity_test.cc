// Which file an output is, on the real file system: two outputs that are one file however their
// names are spelled (d/../out.idx, an absolute name, a link to the directory, a bind mount), the
// format file as an input, empty names, names of up to NAME_MAX bytes, links and other users'
// files in a sticky directory, and indexes named through /dev or /proc.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

using Files = std::map<std::string, std::string>;
using harness::ProgramResult;
using harness::ProgramRun;

const std::string kKorvenBanner = "\nKORVEN FTP-index analyzer program, version 2.1\n\n";
const std::string kSweepBanner =
    "\nKORSWEEP index-cleaner/KORVEN companion-program, version 2.1\n\n";
const std::string kQuestion = "Overwrite input file (Y|N)? ";
const std::string kLogLost = "Error opening log file, changes will not be logged.\n";

const std::string kOlder = "Directory /pub/a\r\nA.ZIP  1  1994-01-01  Old\r\n";
const std::string kNewer =
    "Directory /pub/a\r\nA.ZIP  1  1994-01-01  Old\r\nB.ZIP  2  1994-02-02  New\r\n";
const std::string kMarked = "Directory /pub/a\r\n**NEW** B.ZIP  2  1994-02-02  New\r\n";
const std::string kCleaned = "Directory /pub/a\r\nB.ZIP  2  1994-02-02  New\r\n";
const std::string kEarlier = "an earlier run's file\r\n";

std::string upper(std::string name) {
  for (char& c : name) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return name;
}

ProgramResult korven(const ProgramRun& run) {
  return harness::runProgram(KORVEN_BINARY, run);
}

ProgramResult korsweep(const ProgramRun& run) {
  return harness::runProgram(KORSWEEP_BINARY, run);
}

// What a run without a log shows and writes: the new index under out.idx.
struct PlainRun {
  std::string console;  // after the banner
  std::string index;
};

PlainRun plainRun(const std::string& indexName) {
  ProgramResult result = korven(
      {{"older.idx", "newer.idx", "out.idx"}, {{"older.idx", kOlder}, {"newer.idx", kNewer}}});
  std::string console = result.output.substr(kKorvenBanner.size());
  console.replace(console.find("OUT.IDX"), 7, upper(indexName));
  return {console, result.files["out.idx"]};
}

// A log that is the new index under another name, before neither exists: the log is not opened,
// the detail line says why, and the new index is written.
TEST(OutputIdentity, LogThatIsTheNewIndexInTheSameDirectory) {
  struct {
    std::string index;
    std::string log;
  } cases[] = {
      {"out.idx", "-Ld/../out.idx"}, {"d/../out.idx", "-Lout.idx"}, {"out.idx", "-Lhere/out.idx"},
      {"out.idx", "-L./out.idx"},    {"out.idx", "absolute"},
  };
  for (const auto& test : cases) {
    harness::TempDir place;
    const std::string& dir = place.path();
    ASSERT_EQ(mkdir(place.file("d").c_str(), 0755), 0);
    ASSERT_EQ(symlink(".", place.file("here").c_str()), 0);
    harness::writeFile(place.file("older.idx"), kOlder);
    harness::writeFile(place.file("newer.idx"), kNewer);
    std::string log = test.log == "absolute" ? "-L" + place.file("out.idx") : test.log;
    ProgramRun run{{"older.idx", "newer.idx", test.index, log}};
    // In a directory whose absolute name is known before the run.
    run.inChild = [dir] {
      if (chdir(dir.c_str()) != 0) _exit(126);
    };
    ProgramResult result = korven(run);
    PlainRun plain = plainRun(test.index);
    EXPECT_EQ(result.status, 0) << log;
    EXPECT_EQ(result.output, kKorvenBanner + kLogLost + "  " + upper(log.substr(2)) +
                                 ": is the new index\n" + plain.console)
        << log;
    EXPECT_EQ(harness::readTree(dir),
              (Files{{"older.idx", kOlder}, {"newer.idx", kNewer}, {"out.idx", plain.index}}))
        << log;
  }
}

// The same through a bind mount of the directory, where root may mount one.
TEST(OutputIdentity, LogThatIsTheNewIndexThroughABindMount) {
  harness::TempDir place;
  std::string real = place.file("real");
  std::string bound = place.file("bound");
  ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(bound.c_str(), 0755), 0);
  if (mount(real.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "cannot bind-mount here (needs root)";
  }
  ProgramResult result =
      korven({{"older.idx", "newer.idx", real + "/out.idx", "-L" + bound + "/out.idx"},
              {{"older.idx", kOlder}, {"newer.idx", kNewer}}});
  Files inReal = harness::readTree(real);
  umount2(bound.c_str(), MNT_DETACH);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find(kLogLost + "  " + upper(bound) + "/OUT.IDX: is the new index\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(inReal, (Files{{"out.idx", plainRun("out.idx").index}}));
}

// The format file is an input: a new index that is it is refused before anything is written, a
// log that is it is not opened.
TEST(OutputIdentity, FormatFileIsProtectedLikeAnInput) {
  const std::string format = "dirformat=Directory %n\r\n";
  Files inputs{{"older.idx", kOlder}, {"newer.idx", kNewer}, {"fmt.txt", format}};
  for (std::string index : {"fmt.txt", "link.txt"}) {
    ProgramRun run{{"older.idx", "newer.idx", index, "@fmt.txt"}, inputs};
    run.prepare = [](const std::string& dir) {
      ASSERT_EQ(symlink("fmt.txt", (dir + "/link.txt").c_str()), 0);
    };
    ProgramResult result = korven(run);
    EXPECT_EQ(result.status, 1) << index;
    EXPECT_EQ(result.output,
              kKorvenBanner + "open error: output file " + upper(index) + " is an input file\n")
        << index;
    EXPECT_EQ(result.files, inputs) << index;
  }
  ProgramResult logged =
      korven({{"older.idx", "newer.idx", "out.idx", "fmt.txt", "@fmt.txt"}, inputs});
  EXPECT_EQ(logged.status, 0) << logged.output;
  EXPECT_EQ(logged.output.substr(0, kKorvenBanner.size() + kLogLost.size() + 30),
            kKorvenBanner + kLogLost + "  FMT.TXT: is the format file\n");
  EXPECT_EQ(logged.files.at("fmt.txt"), format);
}

// The other reasons a log is not opened, each said on the detail line.
TEST(OutputIdentity, LogDetailLine) {
  Files inputs{{"older.idx", kOlder}, {"newer.idx", kNewer}};
  struct {
    std::string log;
    std::string detail;
  } cases[] = {
      {"older.idx", "OLDER.IDX: is an input file"},
      {"-Lnowhere/x.log", "NOWHERE/X.LOG: No such file or directory"},
      {"", ": No such file or directory"},
      {"-Lsub", "SUB: Is a directory"},
  };
  for (const auto& test : cases) {
    ProgramRun run{{"older.idx", "newer.idx", "out.idx", test.log}, inputs};
    run.prepare = [](const std::string& dir) { ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0); };
    ProgramResult result = korven(run);
    EXPECT_EQ(result.status, 0) << test.log;
    EXPECT_EQ(result.output,
              kKorvenBanner + kLogLost + "  " + test.detail + "\n" + plainRun("out.idx").console)
        << test.log;
  }
}

// An empty name is an open error where that output is opened, before the run.
TEST(OutputIdentity, EmptyNames) {
  ProgramResult compared =
      korven({{"older.idx", "newer.idx", ""}, {{"older.idx", kOlder}, {"newer.idx", kNewer}}});
  EXPECT_EQ(compared.status, 1);
  EXPECT_EQ(compared.output,
            kKorvenBanner + "open error: output file : No such file or directory\n");
  EXPECT_EQ(compared.files.size(), 2u);

  ProgramResult swept = korsweep({{"in.idx", ""}, {{"in.idx", kMarked}}});
  EXPECT_EQ(swept.status, 1);
  EXPECT_EQ(swept.output, kSweepBanner + "open error: output file : No such file or directory\n");
  EXPECT_EQ(swept.files, (Files{{"in.idx", kMarked}}));

  ProgramResult inPlace = korsweep({{""}, {}, "y\n"});
  EXPECT_EQ(inPlace.status, 1);
  EXPECT_EQ(inPlace.output,
            kSweepBanner + kQuestion + "\nopen error: input file : No such file or directory\n");
  EXPECT_TRUE(inPlace.files.empty());
}

// Final names of 249 to 255 bytes: the temporary name is made from the first NAME_MAX less 7
// bytes, and the file gets its whole name.
TEST(OutputIdentity, NamesUpToNameMax) {
  for (size_t length = 248; length <= 255; ++length) {
    std::string name(length - 4, 'n');
    name += ".idx";
    ProgramResult compared = korven({{"older.idx", "newer.idx", name, name.substr(1) + "g"},
                                     {{"older.idx", kOlder}, {"newer.idx", kNewer}}});
    EXPECT_EQ(compared.status, 0) << length << compared.output;
    EXPECT_EQ(compared.files.size(), 4u) << length;
    EXPECT_EQ(compared.files.count(name), 1u) << length;

    ProgramResult swept = korsweep({{"in.idx", name}, {{"in.idx", kMarked}, {name, kEarlier}}});
    EXPECT_EQ(swept.status, 0) << length << swept.output;
    EXPECT_EQ(swept.files, (Files{{"in.idx", kMarked}, {name, kCleaned}})) << length;

    ProgramResult inPlace = korsweep({{name}, {{name, kMarked}}, "y\n"});
    EXPECT_EQ(inPlace.status, 0) << length << inPlace.output;
    EXPECT_EQ(inPlace.files, (Files{{name, kCleaned}})) << length;
  }
}

// An index named through /dev or /proc (as typed or by a link's text) is not cleaned in place:
// writing the file it leads to would make a new file of a name it no longer has.
TEST(OutputIdentity, InPlaceIndexNamedThroughDevOrProc) {
  for (std::string name : {"/dev/fd/5", "/proc/self/fd/5", "link"}) {
    ProgramRun run{{name}, {{"idx", kMarked}}, "y\n"};
    run.prepare = [](const std::string& dir) {
      ASSERT_EQ(symlink("/dev/fd/5", (dir + "/link").c_str()), 0);
    };
    // exec 5<idx; rm idx
    run.inChild = [] {
      int opened = open("idx", O_RDONLY);
      if (opened < 0 || dup2(opened, 5) < 0 || unlink("idx") != 0) _exit(125);
    };
    ProgramResult result = korsweep(run);
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_EQ(result.output, kSweepBanner + kQuestion + "\nopen error: output file " + name +
                                 ": cannot replace a file named through /dev or /proc\n")
        << name;
    EXPECT_EQ(result.files, Files{}) << name;
  }
}

uid_t ownerOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

// In a sticky directory that others may write, root follows no link of another user and replaces
// no file of another user: each an open error before the run, the file untouched. A link of the
// directory's owner is followed.
TEST(OutputIdentity, StickyDirectoryLinksAndFilesOfOtherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
  constexpr uid_t kOther = 4321;
  harness::TempDir place;
  std::string sticky = place.file("sticky");
  ASSERT_EQ(mkdir(sticky.c_str(), 0755), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  harness::writeFile(place.file("victim"), kEarlier);
  ASSERT_EQ(symlink(place.file("victim").c_str(), (sticky + "/report.new").c_str()), 0);
  ASSERT_EQ(lchown((sticky + "/report.new").c_str(), kOther, kOther), 0);
  harness::writeFile(sticky + "/theirs.idx", kEarlier);
  ASSERT_EQ(chown((sticky + "/theirs.idx").c_str(), kOther, kOther), 0);
  harness::writeFile(place.file("mine.idx"), kEarlier);
  ASSERT_EQ(symlink(place.file("mine.idx").c_str(), (sticky + "/mine.new").c_str()), 0);
  harness::writeFile(place.file("in.idx"), kMarked);
  const std::string in = place.file("in.idx");

  struct {
    std::string output;
    std::string reason;
  } refused[] = {{sticky + "/report.new", "Permission denied"},
                 {sticky + "/theirs.idx", "Operation not permitted"}};
  for (const auto& test : refused) {
    ProgramResult swept = korsweep({{in, test.output}});
    EXPECT_EQ(swept.status, 1) << test.output;
    EXPECT_EQ(swept.output,
              kSweepBanner + "open error: output file " + test.output + ": " + test.reason + "\n")
        << test.output;
    ProgramResult compared = korven(
        {{"older.idx", "newer.idx", test.output}, {{"older.idx", kOlder}, {"newer.idx", kNewer}}});
    EXPECT_EQ(compared.status, 1) << test.output;
    EXPECT_EQ(compared.output, kKorvenBanner + "open error: output file " + upper(test.output) +
                                   ": " + test.reason + "\n")
        << test.output;
  }
  ProgramResult inPlace = korsweep({{sticky + "/theirs.idx"}, {}, "y\n"});
  EXPECT_EQ(inPlace.status, 1);
  EXPECT_EQ(inPlace.output, kSweepBanner + kQuestion + "\nopen error: output file " + sticky +
                                "/theirs.idx: Operation not permitted\n")
      << inPlace.output;
  EXPECT_EQ(harness::readFile(place.file("victim")), kEarlier);
  EXPECT_EQ(harness::readFile(sticky + "/theirs.idx"), kEarlier);
  EXPECT_EQ(ownerOf(sticky + "/theirs.idx"), kOther);

  ProgramResult followed = korsweep({{in, sticky + "/mine.new"}});
  EXPECT_EQ(followed.status, 0) << followed.output;
  EXPECT_EQ(harness::readFile(place.file("mine.idx")), kCleaned);
  EXPECT_EQ(harness::readTree(sticky).size(), 1u);  // theirs.idx, and no temporary file
}

}  // namespace
