// Both programs on real devices and real file systems: a full device node of the test's own, a
// tmpfs too small for the output, a directory that cannot be written to, an input that cannot
// be read, and a log that is an input or the new index under another name. Cases the machine
// cannot set up (no mknod, no mount, running as root) are skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

using Files = std::map<std::string, std::string>;
using harness::endsWith;
using harness::ProgramResult;
using harness::shown;

const std::string kKorvenBanner = "\nKORVEN FTP-index analyzer program, version 2.1\n\n";
const std::string kFailed = "Index file not generated, no log file generated\n";
const std::string kLogLost = "Error opening log file, changes will not be logged.\n";

// An index of about 60 KB: more than a tiny file system holds, and all of it new to an older
// index with one directory.
std::string bigIndex() {
  std::string text;
  for (int area = 0; area < 20; ++area) {
    text += "Directory /pub/area" + std::to_string(area) + "\r\n";
    for (int file = 0; file < 50; ++file) {
      text += "FILE" + std::to_string(file) + ".ZIP  " + std::to_string(1000 + file) +
              "  1994-05-01  Archive\r\n";
    }
  }
  return text;
}

const std::string kBig = bigIndex();
const std::string kSmall = "Directory /pub/area0\r\nFILE0.ZIP  1000  1994-05-01  Archive\r\n";
const std::string kMarked = kSmall + "**NEW** FILE1.ZIP  1001  1994-05-02  Archive\r\n";

bool isCharacterDevice(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// A full device node (like /dev/full) of the test's own, outside the program's directory so
// that it can be looked at after the run.
class FullDevice {
 public:
  FullDevice() : path_(dir_.file("full")) {
    made_ = mknod(path_.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  }
  bool made() const { return made_; }
  const std::string& path() const { return path_; }

 private:
  harness::TempDir dir_;
  std::string path_;
  bool made_ = false;
};

// A tmpfs of its own, mounted when the test may mount; read-only after makeReadOnly().
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const char* size) : path_(dir_.file("fs")) {
    mkdir(path_.c_str(), 0755);
    mounted_ = mount("korven-test", path_.c_str(), "tmpfs", 0, size) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool makeReadOnly() {
    return mount("korven-test", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  Files files() const { return harness::readTree(path_); }

 private:
  harness::TempDir dir_;
  std::string path_;
  bool mounted_ = false;
};

ProgramResult korven(std::vector<std::string> args, Files files) {
  return harness::runProgram(KORVEN_BINARY, {std::move(args), std::move(files)});
}

ProgramResult korsweep(std::vector<std::string> args, Files files) {
  return harness::runProgram(KORSWEEP_BINARY, {std::move(args), std::move(files)});
}

// --- Full devices ---

TEST(Devices, PrivateFullDeviceAsNewIndexLogAndOutFile) {
  FullDevice full;
  if (!full.made()) GTEST_SKIP() << "cannot make a device node here";
  const std::string writeError =
      "Error writing file " + shown(full.path()) + ": No space left on device\n" + kFailed;
  struct {
    const char* what;
    std::vector<std::string> args;
  } cases[] = {
      {"new index", {"old", "new", full.path()}},
      {"log", {"old", "new", "out", "-L" + full.path()}},
  };
  for (const auto& test : cases) {
    ProgramResult result = korven(test.args, {{"old", kSmall}, {"new", kBig}});
    EXPECT_EQ(result.status, 255) << test.what;
    EXPECT_TRUE(endsWith(result.output, writeError)) << test.what << result.output;
    EXPECT_EQ(result.files, (Files{{"old", kSmall}, {"new", kBig}})) << test.what;
    EXPECT_TRUE(isCharacterDevice(full.path())) << test.what;
  }

  ProgramResult cleaned = korsweep({"marked.idx", full.path()}, {{"marked.idx", kMarked}});
  EXPECT_EQ(cleaned.status, 1);
  EXPECT_TRUE(endsWith(cleaned.output, "Cleaning marked.idx ...\nError writing file " +
                                           full.path() + ": No space left on device\n"))
      << cleaned.output;
  EXPECT_EQ(cleaned.files, (Files{{"marked.idx", kMarked}}));
  EXPECT_TRUE(isCharacterDevice(full.path()));
}

// --- A file system that fills up ---

TEST(Devices, FileSystemFullUnderNewIndexLogAndOutFile) {
  SmallFileSystem fs("size=16k");
  if (!fs.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  struct {
    const char* what;
    std::vector<std::string> args;
    std::string name;
  } cases[] = {
      {"new index", {"old", "new", fs.file("new.idx")}, fs.file("new.idx")},
      {"log", {"old", "new", "out", "-L" + fs.file("changes.log")}, fs.file("changes.log")},
  };
  for (const auto& test : cases) {
    ProgramResult result = korven(test.args, {{"old", kSmall}, {"new", kBig}});
    EXPECT_EQ(result.status, 255) << test.what;
    EXPECT_TRUE(endsWith(result.output, "Error writing file " + shown(test.name) +
                                            ": No space left on device\n" + kFailed))
        << test.what << result.output;
    EXPECT_EQ(result.files, (Files{{"old", kSmall}, {"new", kBig}})) << test.what;
    EXPECT_EQ(fs.files(), Files{}) << test.what;
  }

  std::string out = fs.file("cleaned.idx");
  ProgramResult cleaned = korsweep({"big.idx", out}, {{"big.idx", kBig}});
  EXPECT_EQ(cleaned.status, 1);
  EXPECT_EQ(cleaned.output.substr(cleaned.output.find("Cleaning")),
            "Cleaning big.idx ...\nError writing file " + out + ": No space left on device\n");
  EXPECT_EQ(cleaned.files, (Files{{"big.idx", kBig}}));
  EXPECT_EQ(fs.files(), Files{});
}

// An endless index (/dev/zero: one line that never ends) into a file that cannot take it: the
// first failed write ends the run, with nothing more read. A tiny tmpfs where the test may mount
// one, a file-size limit for anyone.
TEST(Devices, EndlessIndexIntoAFullFileSystemStops) {
  if (access("/dev/zero", R_OK) != 0) GTEST_SKIP() << "no /dev/zero to read";
  SmallFileSystem fs("size=64k");
  struct {
    std::string out;
    rlim_t limit;
    const char* reason;
  } cases[] = {
      {"out.idx", 256 * 1024, "File too large"},
      {fs.file("out.idx"), RLIM_INFINITY, "No space left on device"},
  };
  for (const auto& test : cases) {
    if (test.limit == RLIM_INFINITY && !fs.mounted()) continue;
    harness::ProgramRun run{{"/dev/zero", test.out}};
    rlim_t limit = test.limit;
    run.inChild = [limit] {
      struct rlimit size = {limit, limit};
      setrlimit(RLIMIT_FSIZE, &size);
    };
    bool stopped = false;
    run.whileRunning = [&](pid_t pid, const std::string&) {
      for (int tries = 0; tries < 2000 && !stopped; ++tries) {
        siginfo_t ended = {};
        stopped = waitid(P_PID, static_cast<id_t>(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                  ended.si_pid == pid;
        if (!stopped) usleep(10000);
      }
      if (!stopped) kill(pid, SIGKILL);
    };
    ProgramResult result = harness::runProgram(KORSWEEP_BINARY, run);
    EXPECT_TRUE(stopped) << test.out << ": still reading after 20 seconds";
    EXPECT_EQ(result.status, 1) << test.out;
    EXPECT_TRUE(endsWith(result.output, "Cleaning /dev/zero ...\nError writing file " + test.out +
                                            ": " + test.reason + "\n"))
        << result.output;
    EXPECT_EQ(result.files, Files{}) << test.out;
  }
  if (fs.mounted()) {
    EXPECT_EQ(fs.files(), Files{});
  }
}

// --- Directories that cannot be written to, inputs that cannot be read ---

// A directory holding the given files that no run may write to: a read-only mount for root,
// whom permission bits do not stop, a directory without write permission for anyone else.
struct ReadOnlyDirectory {
  explicit ReadOnlyDirectory(const Files& content) : fs("size=1m") {
    bool root = geteuid() == 0;
    path = root ? fs.path() : scratch.file("ro");
    if (!root) mkdir(path.c_str(), 0755);
    if (root && !fs.mounted()) return;
    for (const auto& [name, text] : content) harness::writeFile(path + "/" + name, text);
    ready = root ? fs.makeReadOnly() : chmod(path.c_str(), 0555) == 0;
  }
  ~ReadOnlyDirectory() { chmod(path.c_str(), 0755); }

  harness::TempDir scratch;
  SmallFileSystem fs;
  std::string path;
  bool ready = false;
};

TEST(Devices, OutputsInAReadOnlyDirectory) {
  ReadOnlyDirectory ro({{"old.idx", kSmall}, {"new.idx", kMarked}});
  if (!ro.ready) GTEST_SKIP() << "cannot make a read-only directory here";
  std::string older = ro.path + "/old.idx";
  std::string newer = ro.path + "/new.idx";
  std::string inside = ro.path + "/out.idx";

  // The new index named after an input in that directory, or named there outright.
  for (const auto& args :
       {std::vector<std::string>{older, newer}, std::vector<std::string>{"old", "new", inside}}) {
    std::string output = args.size() == 2 ? ro.path + "/new.NEW" : inside;
    ProgramResult result = korven(args, {{"old", kSmall}, {"new", kMarked}});
    EXPECT_EQ(result.status, 1) << output;
    // Root is stopped by the read-only mount, anyone else by the permission bits.
    const char* reason = geteuid() == 0 ? "Read-only file system" : "Permission denied";
    EXPECT_EQ(result.output,
              kKorvenBanner + "open error: output file " + shown(output) + ": " + reason + "\n");
  }
  // Inputs there are read as anywhere; a log that cannot be created is no failure.
  ProgramResult logged = korven({older, newer, "out", "-L" + ro.path + "/changes.log"}, {});
  EXPECT_EQ(logged.status, 0) << logged.output;
  EXPECT_EQ(logged.output.substr(kKorvenBanner.size(), kLogLost.size()), kLogLost);
  EXPECT_EQ(logged.output.find("Log written"), std::string::npos);
  EXPECT_EQ(logged.files.count("out"), 1u);

  ProgramResult cleaned = korsweep({newer, inside}, {});
  EXPECT_EQ(cleaned.status, 1);
  EXPECT_TRUE(endsWith(
      cleaned.output, "open error: output file " + inside +
                          (geteuid() == 0 ? ": Read-only file system\n" : ": Permission denied\n")))
      << cleaned.output;
  EXPECT_EQ(harness::readTree(ro.path), (Files{{"old.idx", kSmall}, {"new.idx", kMarked}}));
}

TEST(Devices, DirectoryAsInputOfTheComparer) {
  ProgramResult directory = harness::runProgram(
      KORVEN_BINARY, {{"old", "sub", "out"}, {{"old", kSmall}}, "", [](const std::string& dir) {
                        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
                      }});
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.output, kKorvenBanner + "open error: input file SUB: Not a regular file\n");
  EXPECT_EQ(directory.files, (Files{{"old", kSmall}}));
}

TEST(Devices, UnreadableInputOfTheComparer) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ProgramResult unreadable = harness::runProgram(
      KORVEN_BINARY,
      {{"old", "new", "out"}, {{"old", kSmall}, {"new", kSmall}}, "", [](const std::string& dir) {
         ASSERT_EQ(chmod((dir + "/new").c_str(), 0), 0);
       }});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.output, kKorvenBanner + "open error: input file NEW: Permission denied\n");
  EXPECT_EQ(unreadable.files.count("out"), 0u);
}

// --- A log that is another file of the run under another name ---

TEST(Devices, LogThatIsAnInputOrTheNewIndexByLinkIsNotOpened) {
  auto links = [](const std::string& dir) {
    ASSERT_EQ(link((dir + "/old").c_str(), (dir + "/hard.log").c_str()), 0);
    ASSERT_EQ(symlink("new", (dir + "/soft.log").c_str()), 0);
  };
  for (const char* log : {"hard.log", "soft.log", "./out", "./new"}) {
    ProgramResult result = harness::runProgram(
        KORVEN_BINARY,
        {{"old", "new", "out", log}, {{"old", kSmall}, {"new", kMarked}}, "", links});
    EXPECT_EQ(result.status, 0) << log;
    EXPECT_EQ(result.output.substr(kKorvenBanner.size(), kLogLost.size()), kLogLost) << log;
    EXPECT_EQ(result.output.find("Log written"), std::string::npos) << log;
    EXPECT_EQ(result.files["old"], kSmall) << log;
    EXPECT_EQ(result.files["hard.log"], kSmall) << log;
    EXPECT_EQ(result.files["new"], kMarked) << log;
    EXPECT_NE(result.files["out"].find("FILE0.ZIP"), std::string::npos) << log;
  }
}

}  // namespace
