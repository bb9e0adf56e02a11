// The real binary in the surroundings a real run has: closed standard descriptors, a file-size
// limit, signals in the middle of a run, other runs at the same time, files that change under
// it, links and modes of the outputs. Every file left in the directory is compared whole.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

using Files = std::map<std::string, std::string>;
using harness::ProgramResult;
using harness::ProgramRun;

const std::string kBanner = "\nKORVEN FTP-index analyzer program, version 2.1\n\n";
const std::string kFailed = "Index file not generated, no log file generated\n";

const std::string kOlder =
    "Directory /pub/a\r\nOLD.ZIP  10  1994-05-01  Old archive\r\n@KEEP.ZIP  11  1994-05-01  "
    "Kept\r\n";
const std::string kNewer =
    "Directory /pub/a\r\nKEEP.ZIP  11  1994-05-01  Kept\r\nNEW.ZIP  12  1994-05-02  New "
    "archive\r\n";

std::string newIndex(const std::string& first, const std::string& second) {
  return "#COMMENT NOCOPY\r\nSpecial file indicators:\r\n@\t" + first + "\r\n%\t" + second +
         "\r\n#ENDCOMMENT\r\nDirectory /pub/a\r\n@KEEP.ZIP  11  1994-05-01  Kept\r\n**NEW** "
         "NEW.ZIP  12  1994-05-02  New archive\r\n#COMMENT NOCOPY\r\n** Deleted or replaced "
         "files from directory /PUB/A\r\nOLD.ZIP  10  1994-05-01  Old archive\r\n#ENDCOMMENT\r\n"
         "\r\n";
}

const std::string kLog =
    "KORVEN Log File\r\nInput files: OLD.IDX, NEW.IDX\r\nNew index file: OUT.IDX\r\n\r\n** New "
    "files in directory /PUB/A\r\nNEW.ZIP  12  1994-05-02  New archive\r\n\r\n** Deleted or "
    "replaced files from directory /PUB/A\r\nOLD.ZIP  10  1994-05-01  Old archive\r\n\r\n\r\n** "
    "Summary **\r\n   New directories: 0\r\n   Deleted directories: 0\r\n   New files: 1\r\n   "
    "Deleted files: 1\r\n";

// Both passes over old.idx and new.idx, up to what a run shows at its end.
const std::string kPasses =
    "Performing pass 1 (read pass):\nOLD.IDX: done.\nNEW.IDX: done.\nComparing directory lists "
    "... no differences encountered.\nPerforming pass 2 (read/write pass):\ndone.\n";

const std::string kSucceeded = kPasses +
                               "\nNew index written to file OUT.IDX\nLog written to file "
                               "CHANGES.LOG\n1 directory in OLD.IDX, 1 directory in NEW.IDX\n(0 "
                               "new directories, 0 directories not found)\n1 new file, 1 file not "
                               "found\n";

const std::string kPrompts = "Enter descriptions for special characters:\n@   %   \n";

const std::vector<std::string> kArgs = {"/C@%", "old.idx", "new.idx", "out.idx", "changes.log"};

ProgramResult runKorven(ProgramRun run) {
  if (run.files.empty()) run.files = {{"old.idx", kOlder}, {"new.idx", kNewer}};
  if (run.args.empty()) run.args = kArgs;
  return harness::runProgram(KORVEN_BINARY, run);
}

// A descriptor closed at start is taken by no file of the run: with standard input closed the
// descriptions are empty (the older index is not read as them), and nothing written to a closed
// output lands in a file.
TEST(ComparerSurroundings, ClosedStandardDescriptors) {
  struct Case {
    const char* name;
    bool in, out, err;
  };
  for (const Case& test : {Case{"input", true, false, false}, Case{"output", false, true, false},
                           Case{"errors", false, false, true}, Case{"all", true, true, true}}) {
    ProgramRun run;
    run.input = "get next\nsome day\n";
    run.inChild = [test] {
      if (test.in) close(0);
      if (test.out) close(1);
      if (test.err) close(2);
    };
    ProgramResult result = runKorven(run);
    EXPECT_EQ(result.status, 0) << test.name;
    Files expected = {{"old.idx", kOlder},
                      {"new.idx", kNewer},
                      {"out.idx", test.in ? newIndex("", "") : newIndex("get next", "some day")},
                      {"changes.log", kLog}};
    EXPECT_EQ(result.files, expected) << test.name;
    EXPECT_EQ(result.output, test.out ? "" : kBanner + kPrompts + kSucceeded) << test.name;
    EXPECT_EQ(result.errors, "") << test.name;
  }
}

// With standard input closed, an older index longer than one read of it is not taken for the
// descriptions: the run is the one that an empty standard input gives.
TEST(ComparerSurroundings, ClosedInputWithALongOlderIndex) {
  std::string older = kOlder;
  for (int area = 0; area < 200; ++area) {
    older += "Directory /pub/area" + std::to_string(area) + "\r\n";
    for (int file = 0; file < 40; ++file)
      older += "FILE" + std::to_string(file) + ".ZIP  1000  1994-05-01  Archive\r\n";
  }
  ASSERT_GT(older.size(), 200000u);
  ProgramRun run;
  run.files = {{"old.idx", older}, {"new.idx", kNewer}};
  ProgramResult empty = runKorven(run);
  run.inChild = [] { close(0); };
  ProgramResult closed = runKorven(run);
  EXPECT_EQ(closed.status, 0);
  EXPECT_EQ(closed.output, empty.output);
  EXPECT_TRUE(closed.files == empty.files);
  EXPECT_EQ(closed.files["out.idx"].substr(0, 64), newIndex("", "").substr(0, 64));
}

// Under an address-space limit that a large index runs into, the run ends with "Not enough
// memory" on a line of its own and leaves no file; where the limit is enough, the run is the one
// without a limit. The sanitizers need more address space than any such limit gives.
TEST(ComparerSurroundings, AddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#endif
  std::string big;
  for (int area = 0; area < 60000; ++area) {
    big += "Directory /pub/area" + std::to_string(area) + "\r\nFILE.ZIP 1 x\r\n";
  }
  ProgramRun run;
  run.files = {{"old.idx", big}, {"new.idx", big}};
  run.args = {"--no-limits", "/D", "old.idx", "new.idx", "out.idx", "changes.log"};
  ProgramResult unlimited = runKorven(run);
  ASSERT_EQ(unlimited.status, 0);
  int failed = 0;
  // Steps fine enough that one limit falls between what starting needs and what the run needs.
  for (rlim_t megabytes = 8; megabytes <= 96; megabytes += 8) {
    run.inChild = [megabytes] {
      struct rlimit limit = {megabytes << 20, megabytes << 20};
      setrlimit(RLIMIT_AS, &limit);
    };
    ProgramResult result = runKorven(run);
    std::string where = std::to_string(megabytes) + " MiB";
    if (result.status == 0) {
      EXPECT_EQ(result.output, unlimited.output) << where;
      EXPECT_TRUE(result.files == unlimited.files) << where;
      continue;
    }
    if (result.status == 127 && result.output.empty()) continue;  // too little to start at all
    ++failed;
    // Before its files are open the run ends with the message alone.
    EXPECT_TRUE(result.status == 1
                    ? result.output.find("\nNot enough memory\n") != std::string::npos
                    : result.status == 255 && result.output.find("\nNot enough memory\n" +
                                                                 kFailed) != std::string::npos)
        << where << result.output << result.errors;
    EXPECT_TRUE(result.files == (Files{{"old.idx", big}, {"new.idx", big}})) << where;
  }
  EXPECT_GT(failed, 0);
}

// Limits just above the least the program needs to start, where the runtime may have found no
// room for its exceptions: every run cannot start at all, ends with "Not enough memory" and
// leaves the earlier outputs as they were, or is the run without a limit. None aborts.
TEST(ComparerSurroundings, TightestAddressSpaceLimits) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#endif
  const Files before = {{"old.idx", kOlder},
                        {"new.idx", kNewer},
                        {"out.idx", "an earlier index\r\n"},
                        {"changes.log", "an earlier log\r\n"}};
  ProgramRun run;
  run.files = before;
  run.args = {"old.idx", "new.idx", "out.idx", "changes.log"};
  ProgramResult unlimited = runKorven(run);
  ASSERT_EQ(unlimited.status, 0);
  const std::string noMemory = "Not enough memory\n";
  bool started = harness::forEachTightAddressSpaceLimit(
      run, runKorven, [&](const std::string& where, const ProgramResult& result) {
        if (result.status == 0) {
          EXPECT_EQ(result.output, unlimited.output) << where;
          EXPECT_TRUE(result.files == unlimited.files) << where;
          return;
        }
        EXPECT_TRUE((result.status == 1 && harness::endsWith(result.output, noMemory)) ||
                    (result.status == 255 && harness::endsWith(result.output, noMemory + kFailed)))
            << where;
        EXPECT_TRUE(result.files == before) << where;
      });
  EXPECT_TRUE(started) << "never starts";
}

// An index far over the file-size limit: the write fails and is reported, and nothing is left
// under the output names.
TEST(ComparerSurroundings, FileSizeLimit) {
  std::string big = "Directory /pub/a\r\n";
  for (int file = 0; file < 200; ++file) {
    big += "FILE" + std::to_string(file) + ".ZIP  1000  1994-05-01  Archive of the area\r\n";
  }
  ProgramRun run;
  run.files = {{"old.idx", big}, {"new.idx", big}};
  run.args = {"/D", "old.idx", "new.idx", "out.idx", "changes.log"};
  run.inChild = [] {
    struct rlimit limit = {2000, 2000};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  ProgramResult result = runKorven(run);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.output,
            kBanner + kPasses + "Error writing file OUT.IDX: File too large\n" + kFailed);
  EXPECT_TRUE(result.files == (Files{{"old.idx", big}, {"new.idx", big}}));
}

// --- Outputs that exist, links, modes and owners ---

struct Status {
  mode_t mode;
  uid_t owner;
  gid_t group;
};

Status statusOf(const std::string& path) {
  struct stat info = {};
  lstat(path.c_str(), &info);
  return {info.st_mode, info.st_uid, info.st_gid};
}

const std::string kEarlierIndex = "an index of an earlier run\r\n";
const std::string kEarlierLog = "a log of an earlier run\r\n";

// A failed run leaves the outputs of an earlier run as they were, and no file of its own.
TEST(ComparerSurroundings, EarlierOutputsSurviveAFailedRun) {
  ProgramRun run;
  run.files = {{"old.idx", kOlder},
               {"new.idx", "Directory /pub/a\r\n#COMMENT\r\nnever closed\r\n"},
               {"out.idx", kEarlierIndex},
               {"changes.log", kEarlierLog}};
  run.args = {"/D", "old.idx", "new.idx", "out.idx", "changes.log"};
  ProgramResult result = runKorven(run);
  EXPECT_EQ(result.status, 255);
  EXPECT_TRUE(
      result.output.size() > kFailed.size() &&
      result.output.compare(result.output.size() - kFailed.size(), kFailed.size(), kFailed) == 0)
      << result.output;
  EXPECT_EQ(result.files, run.files);
}

// A link is followed: the file it leads to is replaced and keeps its mode, the link stays, and a
// link that leads nowhere yet gets its file.
TEST(ComparerSurroundings, OutputsThatAreLinks) {
  ProgramRun run;
  run.prepare = [](const std::string& dir) {
    ASSERT_EQ(mkdir((dir + "/keep").c_str(), 0755), 0);
    harness::writeFile(dir + "/keep/index.idx", kEarlierIndex);
    ASSERT_EQ(chmod((dir + "/keep/index.idx").c_str(), 0640), 0);
    ASSERT_EQ(symlink("keep/index.idx", (dir + "/out.idx").c_str()), 0);
    ASSERT_EQ(symlink("keep/changes.log", (dir + "/changes.log").c_str()), 0);
  };
  Status index{}, log{};
  std::string indexLink, logLink;
  run.afterRun = [&](const std::string& dir) {
    index = statusOf(dir + "/keep/index.idx");
    log = statusOf(dir + "/keep/changes.log");
    char text[64] = {};
    if (readlink((dir + "/out.idx").c_str(), text, sizeof text - 1) > 0) indexLink = text;
    std::fill(text, text + sizeof text, 0);
    if (readlink((dir + "/changes.log").c_str(), text, sizeof text - 1) > 0) logLink = text;
  };
  ProgramResult result = runKorven(run);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, kBanner + kPrompts + kSucceeded);
  EXPECT_EQ(result.files, (Files{{"old.idx", kOlder},
                                 {"new.idx", kNewer},
                                 {"keep/index.idx", newIndex("", "")},
                                 {"keep/changes.log", kLog}}));
  EXPECT_EQ(indexLink, "keep/index.idx");
  EXPECT_EQ(logLink, "keep/changes.log");
  EXPECT_EQ(index.mode & 07777, 0640u);
  EXPECT_TRUE(S_ISREG(log.mode));
}

// A link that leads to a name under /dev/ is written directly, and stays a link.
TEST(ComparerSurroundings, OutputLinkedUnderDevIsWrittenDirectly) {
  ProgramRun run;
  run.args = {"/C@%", "old.idx", "new.idx", "out.idx"};
  run.prepare = [](const std::string& dir) {
    ASSERT_EQ(symlink("/dev/null", (dir + "/out.idx").c_str()), 0);
  };
  std::string link;
  run.afterRun = [&](const std::string& dir) {
    char text[64] = {};
    if (readlink((dir + "/out.idx").c_str(), text, sizeof text - 1) > 0) link = text;
  };
  ProgramResult result = runKorven(run);
  EXPECT_EQ(result.status, 0) << result.output;
  std::string succeeded = kSucceeded;
  succeeded.erase(succeeded.find("Log written"),
                  std::string("Log written to file CHANGES.LOG\n").size());
  EXPECT_EQ(result.output, kBanner + kPrompts + succeeded);
  EXPECT_EQ(link, "/dev/null");
  EXPECT_EQ(result.files, (Files{{"old.idx", kOlder}, {"new.idx", kNewer}}));
}

// As root, an output owned by another user keeps its owner, group and mode, set-user-ID bit
// included; the bit would be wrong only on a file owned by root.
TEST(ComparerSurroundings, SetUserIdOutputAsRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ProgramRun run;
  run.files = {{"old.idx", kOlder}, {"new.idx", kNewer}, {"out.idx", kEarlierIndex}};
  run.args = {"/D", "old.idx", "new.idx", "out.idx"};
  run.prepare = [](const std::string& dir) {
    ASSERT_EQ(chown((dir + "/out.idx").c_str(), 4321, 4322), 0);
    ASSERT_EQ(chmod((dir + "/out.idx").c_str(), 06755), 0);
  };
  Status index{};
  run.afterRun = [&](const std::string& dir) { index = statusOf(dir + "/out.idx"); };
  ProgramResult result = runKorven(run);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.files["out.idx"], kEarlierIndex);
  EXPECT_EQ(index.owner, 4321u);
  EXPECT_EQ(index.group, 4322u);
  EXPECT_EQ(index.mode & 07777, 06755u);
}

// A FIFO as an input is refused at once, without waiting for a writer: the comparer reads each
// input twice.
TEST(ComparerSurroundings, PipeAsAnInputIsRefused) {
  ProgramRun run;
  run.prepare = [](const std::string& dir) {
    ASSERT_EQ(mkfifo((dir + "/pipe.idx").c_str(), 0644), 0);
  };
  run.args = {"old.idx", "pipe.idx", "out.idx"};
  ProgramResult result = runKorven(run);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output, kBanner + "open error: input file PIPE.IDX: Not a regular file\n");
  EXPECT_EQ(result.files, (Files{{"old.idx", kOlder}, {"new.idx", kNewer}}));
}

// --- Signals, other runs, other writers ---

int countNames(const std::string& dir, const std::string& prefix) {
  int count = 0;
  if (DIR* handle = opendir(dir.c_str())) {
    while (dirent* entry = readdir(handle)) {
      count += std::string(entry->d_name).rfind(prefix, 0) == 0;
    }
    closedir(handle);
  }
  return count;
}

// Waits, at most a few seconds, until test() holds.
template <typename Test>
bool waitFor(Test test) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!test()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A signal while the run waits for a description, with both temporary files made: the
// temporary files go, the earlier outputs stay as they were, and the program ends by the signal.
// The signals that end a program, those that dump a core among them (none is dumped here), and
// a real-time one.
const std::vector<int> kEndingSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,     SIGALRM,
                                         SIGUSR1, SIGUSR2, SIGXCPU, SIGRTMIN + 2};

TEST(ComparerSurroundings, SignalsMidRunLeaveNoFileOfTheRun) {
  for (int number : kEndingSignals) {
    ProgramRun run;
    run.files = {{"old.idx", kOlder},
                 {"new.idx", kNewer},
                 {"out.idx", kEarlierIndex},
                 {"changes.log", kEarlierLog}};
    run.inChild = [] {
      for (int each : kEndingSignals) signal(each, SIG_DFL);
      struct rlimit noCore = {0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      // Standard input a pipe whose writer, the program itself, never ends it.
      int ends[2];
      if (pipe(ends) == 0) dup2(ends[0], 0);
    };
    bool madeThem = false;
    run.whileRunning = [&](pid_t pid, const std::string& dir) {
      // The harness keeps standard output beside the working directory.
      std::string prompt = "Enter descriptions for special characters:\n@   ";
      madeThem = waitFor([&] {
        return countNames(dir, "out.idx.") == 1 && countNames(dir, "changes.log.") == 1 &&
               harness::readFile(dir + "/../stdout").find(prompt) != std::string::npos;
      });
      kill(pid, number);
    };
    ProgramResult result = runKorven(run);
    EXPECT_TRUE(madeThem) << strsignal(number);
    EXPECT_EQ(result.status, 128 + number) << strsignal(number);
    EXPECT_EQ(result.files, run.files) << strsignal(number);
    EXPECT_EQ(result.output, kBanner + "Enter descriptions for special characters:\n@   ")
        << strsignal(number);
  }
}

pid_t startKorven(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<char*> argv = {const_cast<char*>(KORVEN_BINARY)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    if (chdir(dir.c_str()) != 0 || null < 0) _exit(126);
    dup2(null, 0);
    dup2(null, 1);
    execv(KORVEN_BINARY, argv.data());
    _exit(127);
  }
  return pid;
}

int finish(pid_t pid) {
  int raw = 0;
  waitpid(pid, &raw, 0);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

std::string largeIndex(const std::string& mark) {
  std::string text;
  for (int area = 0; area < 200; ++area) {
    text += "Directory /pub/area" + std::to_string(area) + "\r\n";
    for (int file = 0; file < 100; ++file) {
      text += (file % 7 == 0 ? mark : "") + "FILE" + std::to_string(file) +
              ".ZIP  1000  1994-05-01  Archive\r\n";
    }
  }
  return text;
}

// Two runs at once onto one new index and one log, from different older indexes: each name
// ends holding one run's complete file, and no temporary file is left.
TEST(ComparerSurroundings, TwoRunsOntoOneNewIndex) {
  harness::TempDir dir;
  harness::writeFile(dir.file("first.idx"), largeIndex("@"));
  harness::writeFile(dir.file("second.idx"), largeIndex("^"));
  harness::writeFile(dir.file("new.idx"), largeIndex(""));
  std::map<std::string, Files> alone;
  for (const char* older : {"first.idx", "second.idx"}) {
    ASSERT_EQ(finish(startKorven(dir.path(), {"/D", older, "new.idx", "out.idx", "both.log"})), 0);
    alone[older] = harness::readTree(dir.path());
  }
  ASSERT_NE(alone["first.idx"]["out.idx"], alone["second.idx"]["out.idx"]);
  for (int round = 0; round < 8; ++round) {
    pid_t first = startKorven(dir.path(), {"/D", "first.idx", "new.idx", "out.idx", "both.log"});
    pid_t second = startKorven(dir.path(), {"/D", "second.idx", "new.idx", "out.idx", "both.log"});
    EXPECT_EQ(finish(first), 0);
    EXPECT_EQ(finish(second), 0);
    Files left = harness::readTree(dir.path());
    EXPECT_EQ(left.size(), 5u) << "round " << round;
    for (const char* name : {"out.idx", "both.log"}) {
      EXPECT_TRUE(left[name] == alone["first.idx"][name] || left[name] == alone["second.idx"][name])
          << name << " mixed in round " << round;
    }
  }
}

// The newer index rewritten after the read passes, while the merge pass writes: its size and
// time have moved, and the run fails as for a read failure. The log is a FIFO that this test
// reads slowly, so that the run waits in its merge pass until the index has been rewritten.
TEST(ComparerSurroundings, NewerIndexChangedBetweenThePasses) {
  std::string older;
  std::string newer = largeIndex("");
  for (int area = 0; area < 200; ++area)
    older += "Directory /pub/area" + std::to_string(area) + "\r\n";
  ProgramRun run;
  run.files = {{"old.idx", older}, {"new.idx", newer}};
  run.args = {"/D", "old.idx", "new.idx", "out.idx", "changes.log"};
  run.prepare = [](const std::string& dir) {
    ASSERT_EQ(mkfifo((dir + "/changes.log").c_str(), 0644), 0);
  };
  const std::string header =
      "KORVEN Log File\r\nInput files: OLD.IDX, NEW.IDX\r\nNew index file: OUT.IDX\r\n\r\n";
  std::string log;
  std::string rewritten = newer.substr(0, newer.size() / 3);
  run.whileRunning = [&](pid_t pid, const std::string& dir) {
    // Not waiting for the writer here: a run that never comes to its log must not hang the test.
    int fifo = open((dir + "/changes.log").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    fcntl(fifo, F_SETPIPE_SZ, 4096);
    auto readSome = [&] {
      pollfd ready = {fifo, POLLIN, 0};
      char buffer[4096];
      ssize_t got = poll(&ready, 1, 10000) == 1 ? read(fifo, buffer, sizeof buffer) : -1;
      if (got > 0) log.append(buffer, static_cast<size_t>(got));
      return got > 0;
    };
    // Whatever comes after the log header is written in the merge pass.
    bool going = true;
    while (going && log.size() <= header.size()) going = readSome();
    harness::writeFile(dir + "/new.idx", rewritten);
    while (going && readSome()) {
    }
    close(fifo);
    if (!going && log.size() <= header.size()) kill(pid, SIGKILL);
  };
  ProgramResult result = runKorven(run);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(
      result.output,
      kBanner + kPasses + "Error reading file NEW.IDX: file changed during the run\n" + kFailed);
  EXPECT_TRUE(result.files == (Files{{"old.idx", older}, {"new.idx", rewritten}}));
  EXPECT_EQ(log.substr(0, header.size()), header);
  EXPECT_GT(log.size(), 100000u);
}

}  // namespace
