// The built program in the surroundings a real run has: other runs in the same directory,
// signals while it writes, closed standard descriptors, a file-size limit, links, other users'
// files. Each compares the exact bytes of every file left and the exit status.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cleaner/console_texts_test.h"
#include "tests/other_user.h"
#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

using korsweep::kBanner;
using Files = std::map<std::string, std::string>;

const std::string kQuestion = "Overwrite input file (Y|N)? ";
const std::string kOld = "an earlier run's text\r\n";

// An index of about `kilobytes` KB whose every block the cleaner changes; `tag` makes it its own.
std::string markedIndex(const std::string& tag, int kilobytes) {
  std::string text = "Index " + tag + "\r\n";
  for (int block = 0; text.size() < static_cast<std::size_t>(kilobytes) * 1024; ++block) {
    text += "Directory /pub/" + tag + "/" + std::to_string(block) + "\r\n";
    text += "**NEW** " + tag + std::to_string(block) + ".ZIP  1000  1994-05-01  New\r\n";
    text += "OLD" + std::to_string(block) + ".ZIP  2000  1994-04-01  Kept\r\n";
    text += "#COMMENT NOCOPY\r\nOLD.ZIP\r\n#ENDCOMMENT\r\n";
  }
  return text;
}

std::string cleanedIndex(const std::string& index) {
  std::string out;
  std::size_t at = 0;
  bool skipping = false;
  while (at < index.size()) {
    std::size_t end = index.find('\n', at) + 1;
    std::string line = index.substr(at, end - at);
    at = end;
    if (line == "#COMMENT NOCOPY\r\n") skipping = true;
    if (!skipping) out += line.rfind("**NEW** ", 0) == 0 ? line.substr(8) : line;
    if (line == "#ENDCOMMENT\r\n") skipping = false;
  }
  return out;
}

// Every name in the directory, whatever kind of file it is.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool hasTemporary(const std::string& dir, const std::string& prefix) {
  for (const std::string& name : namesIn(dir)) {
    if (name.rfind(prefix, 0) == 0 && name.size() == prefix.size() + 6) return true;
  }
  return false;
}

harness::ProgramResult korsweep(const harness::ProgramRun& run) {
  return harness::runProgram(KORSWEEP_BINARY, run);
}

// Eight runs at once, each cleaning its own index of one directory in place, with an old
// temporary name and another file there: every index ends as its own cleaned text, and nothing
// else is left or touched.
TEST(CleanerSurroundings, EightParallelInPlaceCleansInOneDirectory) {
  harness::TempDir place;
  std::vector<std::string> indexes;
  for (int i = 0; i < 8; ++i) {
    indexes.push_back(markedIndex("run" + std::to_string(i), 256));
    harness::writeFile(place.file("index" + std::to_string(i) + ".idx"), indexes.back());
  }
  harness::writeFile(place.file("KORSWEEP.$$$"), "planted\r\n");
  harness::writeFile(place.file("other.txt"), "other\r\n");
  std::vector<harness::ProgramResult> results(8);
  std::vector<std::thread> runs;
  for (int i = 0; i < 8; ++i) {
    runs.emplace_back([&, i] {
      // All in that directory, as "ls *.idx | xargs -P8" starts them.
      harness::ProgramRun run{{"index" + std::to_string(i) + ".idx"}, {}, "y\n"};
      const std::string& dir = place.path();
      run.inChild = [dir] {
        if (chdir(dir.c_str()) != 0) _exit(126);
      };
      results[i] = korsweep(run);
    });
  }
  for (std::thread& run : runs) run.join();
  Files expected{{"KORSWEEP.$$$", "planted\r\n"}, {"other.txt", "other\r\n"}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(results[i].status, 0) << i << results[i].output;
    expected["index" + std::to_string(i) + ".idx"] = cleanedIndex(indexes[i]);
  }
  EXPECT_EQ(harness::readTree(place.path()), expected);
  EXPECT_EQ(namesIn(place.path()).size(), expected.size());
}

// Closed standard descriptors are opened on /dev/null first, so that no file of the run takes
// their place and receives the console's text.
TEST(CleanerSurroundings, ClosedStandardDescriptors) {
  const std::string index = markedIndex("closed", 4);
  harness::ProgramRun named{{"in.idx", "out.idx"}, {{"in.idx", index}, {"out.idx", kOld}}};
  named.inChild = [] {
    close(0);
    close(1);
    close(2);
  };
  auto result = korsweep(named);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.files, (Files{{"in.idx", index}, {"out.idx", cleanedIndex(index)}}));

  // With standard input closed, the question is never answered.
  harness::ProgramRun over{{"in.idx"}, {{"in.idx", index}}};
  over.inChild = [] { close(0); };
  auto unanswered = korsweep(over);
  EXPECT_EQ(unanswered.status, 1);
  EXPECT_EQ(unanswered.output, kBanner + kQuestion + "\n");
  EXPECT_EQ(unanswered.files, (Files{{"in.idx", index}}));
}

// The signals that end a program, those that dump a core among them (none is dumped here), and
// a real-time one.
const std::vector<int> kEndingSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,     SIGALRM,
                                         SIGUSR1, SIGUSR2, SIGXCPU, SIGRTMIN + 2};

void defaultSignalsWithoutCore() {
  for (int s : kEndingSignals) ::signal(s, SIG_DFL);
  struct rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
}

// A signal that ends a program, while the output is written: the program ends by that signal,
// its temporary file is gone and every final name is as it was.
TEST(CleanerSurroundings, SignalsMidRunLeaveNoTemporaryOrPartialFile) {
  const std::string head = markedIndex("piped", 200);
  const std::string big = markedIndex("big", 1024);
  for (int signal : kEndingSignals) {
    // Into an out-file that stands there, from a pipe the test holds open: the run waits for
    // the rest of its input with part of its output written.
    harness::ProgramRun named{{"pipe.idx", "out.idx"}, {{"out.idx", kOld}}};
    named.prepare = [](const std::string& dir) {
      ASSERT_EQ(mkfifo((dir + "/pipe.idx").c_str(), 0600), 0);
    };
    named.inChild = defaultSignalsWithoutCore;
    named.whileRunning = [&](pid_t pid, const std::string& dir) {
      int pipe = open((dir + "/pipe.idx").c_str(), O_WRONLY);
      ASSERT_GE(pipe, 0);
      ASSERT_EQ(write(pipe, head.data(), head.size()), static_cast<ssize_t>(head.size()));
      for (int tries = 0; tries < 2000 && !hasTemporary(dir, "out.idx."); ++tries) usleep(1000);
      usleep(20000);
      kill(pid, signal);
      close(pipe);
    };
    auto piped = korsweep(named);
    EXPECT_EQ(piped.status, 128 + signal) << signal;
    EXPECT_EQ(piped.files, (Files{{"out.idx", kOld}})) << signal;

    // In place: standard output is a pipe with room for the banner and the question only, so
    // the run stops at its next line with the temporary file created.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETPIPE_SZ, 4096), 4096);
    std::string filler(4096 - kBanner.size() - kQuestion.size(), '.');
    ASSERT_EQ(write(ends[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
    harness::ProgramRun over{{"in.idx"}, {{"in.idx", big}}, "y\n"};
    over.inChild = [ends] {
      defaultSignalsWithoutCore();
      dup2(ends[1], 1);
      close(ends[0]);
      close(ends[1]);
    };
    over.whileRunning = [&](pid_t pid, const std::string& dir) {
      close(ends[1]);
      for (int tries = 0; tries < 10000 && !hasTemporary(dir, "KORSWEEP."); ++tries) usleep(1000);
      EXPECT_TRUE(hasTemporary(dir, "KORSWEEP.")) << signal;
      kill(pid, signal);
    };
    auto inPlace = korsweep(over);
    std::string shown(8192, '\0');
    shown.resize(static_cast<std::size_t>(std::max<ssize_t>(0, read(ends[0], shown.data(), 8192))));
    close(ends[0]);
    EXPECT_EQ(inPlace.status, 128 + signal) << signal;
    EXPECT_EQ(shown, filler + kBanner + kQuestion) << signal;
    EXPECT_TRUE(inPlace.files == (Files{{"in.idx", big}})) << signal;
    EXPECT_EQ(inPlace.files.size(), 1u) << signal;
  }
}

// Over the file-size limit a write fails (SIGXFSZ is ignored) and is reported; the old out-file
// and the index stay as they were.
TEST(CleanerSurroundings, FileSizeLimit) {
  const std::string index = markedIndex("limit", 64);
  auto limit = [] {
    struct rlimit small = {16384, 16384};
    setrlimit(RLIMIT_FSIZE, &small);
  };
  harness::ProgramRun named{{"in.idx", "out.idx"}, {{"in.idx", index}, {"out.idx", kOld}}};
  named.inChild = limit;
  auto result = korsweep(named);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.output,
            kBanner + "Cleaning in.idx ...\nError writing file out.idx: File too large\n");
  EXPECT_EQ(result.files, (Files{{"in.idx", index}, {"out.idx", kOld}}));

  harness::ProgramRun over{{"in.idx"}, {{"in.idx", index}}, "y\n"};
  over.inChild = limit;
  auto inPlace = korsweep(over);
  EXPECT_EQ(inPlace.status, 1);
  EXPECT_EQ(inPlace.output, kBanner + kQuestion + "\n" +
                                "Cleaning in.idx ...\nError writing file in.idx: File too large\n");
  EXPECT_EQ(inPlace.files, (Files{{"in.idx", index}}));
}

// Limits just above the least the program needs to start, where the runtime may have found no
// room for its exceptions: every run cannot start at all, ends with "Not enough memory" and
// leaves the out-file as it was, or is the run without a limit. None aborts.
TEST(CleanerSurroundings, TightestAddressSpaceLimits) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs an unlimited address space";
#endif
  const std::string index = markedIndex("tight", 8);
  harness::ProgramRun run{{"in.idx", "out.idx"}, {{"in.idx", index}, {"out.idx", kOld}}};
  auto unlimited = korsweep(run);
  ASSERT_EQ(unlimited.status, 0);
  bool started = harness::forEachTightAddressSpaceLimit(
      run, korsweep, [&](const std::string& where, const harness::ProgramResult& result) {
        if (result.status == 0) {
          EXPECT_EQ(result.output, unlimited.output) << where;
          EXPECT_EQ(result.files, unlimited.files) << where;
          return;
        }
        EXPECT_TRUE(result.status == 1 && harness::endsWith(result.output, "Not enough memory\n"))
            << where;
        EXPECT_EQ(result.files, (Files{{"in.idx", index}, {"out.idx", kOld}})) << where;
      });
  EXPECT_TRUE(started) << "never starts";
}

// What /proc shows of a process: whether it waits in a read, and how many bytes it has read.
bool waitsInRead(pid_t pid) {
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  return call >> number && number == "0";
}

long long bytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = -1;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

template <typename Condition>
bool within(std::chrono::seconds limit, Condition condition) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A read that fails in the middle of a line, on a real terminal: once the cleaner has read the
// start of an index that ends in a piece of a line, the terminal goes to another process group
// and its next read fails (SIGTTIN is ignored). The piece, read as a last line, would be a
// cleaning error of its own; the read failure comes instead, and the out-file stays as it was.
TEST(CleanerSurroundings, ReadErrorOnATerminalCutsALineShort) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    GTEST_SKIP() << "no pseudo-terminal to be had";
  }
  const std::string terminal = ptsname(master);
  harness::TempDir place;
  harness::writeFile(place.file("out.idx"), kOld);
  const std::string& dir = place.path();
  const std::string consoleFile = place.file("console");
  int word[2], told[2];
  ASSERT_EQ(pipe(word), 0);
  ASSERT_EQ(pipe(told), 0);
  pid_t leader = fork();
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    // A session of its own on the terminal, the cleaner in the foreground of it.
    setsid();
    int tty = open(terminal.c_str(), O_RDWR);
    struct termios mode;
    if (tty < 0 || tcgetattr(tty, &mode) != 0) _exit(120);
    cfmakeraw(&mode);
    tcsetattr(tty, TCSANOW, &mode);
    signal(SIGTTOU, SIG_IGN);
    pid_t cleaner = fork();
    if (cleaner == 0) {
      setpgid(0, 0);
      tcsetpgrp(tty, getpgrp());
      signal(SIGTTIN, SIG_IGN);
      int console = open(consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int nothing = open("/dev/null", O_RDONLY);
      if (console < 0 || nothing < 0 || chdir(dir.c_str()) != 0) _exit(121);
      dup2(nothing, 0);
      dup2(console, 1);
      dup2(console, 2);
      execl(KORSWEEP_BINARY, KORSWEEP_BINARY, terminal.c_str(), "out.idx", nullptr);
      _exit(122);
    }
    if (write(told[1], &cleaner, sizeof cleaner) != sizeof cleaner) _exit(123);
    char go;
    if (read(word[0], &go, 1) != 1) _exit(124);
    tcsetpgrp(tty, getpgrp());
    // A read already waiting is started again, and finds itself in the background.
    kill(cleaner, SIGSTOP);
    kill(cleaner, SIGCONT);
    int status;
    waitpid(cleaner, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  pid_t cleaner = 0;
  ASSERT_EQ(read(told[0], &cleaner, sizeof cleaner), static_cast<ssize_t>(sizeof cleaner));
  const std::string start = "Directory /pub/a\r\n**NEW** A.ZIP  1  1994-05-01  New\r\n#ENDCOMMENT";
  bool waited = within(std::chrono::seconds(20), [&] { return waitsInRead(cleaner); });
  long long before = bytesRead(cleaner);
  if (waited) {
    EXPECT_EQ(write(master, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    waited = within(std::chrono::seconds(20), [&] {
      return bytesRead(cleaner) >= before + static_cast<long long>(start.size()) &&
             waitsInRead(cleaner);
    });
  }
  EXPECT_TRUE(waited) << "the cleaner never came to read the terminal";
  if (!waited) kill(cleaner, SIGKILL);
  EXPECT_EQ(write(word[1], "g", 1), 1);
  int status = -1;
  waitpid(leader, &status, 0);
  close(master);
  for (int end : {word[0], word[1], told[0], told[1]}) close(end);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(harness::readTree(dir),
            (Files{{"out.idx", kOld},
                   {"console", kBanner + "Cleaning " + terminal + " ...\nError reading file " +
                                   terminal + ": Input/output error\n"}}));
}

struct Identity {
  uid_t owner;
  gid_t group;
  mode_t mode;
};

Identity identityOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return {0, 0, 0};
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

// Root replaces another user's set-user-ID index with one of the same owner, group and mode;
// a user who may not give files away gets the file, without the set-ID bits it may not keep.
// The other user runs a copy of the program that it can reach.
TEST(CleanerSurroundings, SetUserIdIndexKeepsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own files of other users";
  harness::ReachableCopy program(KORSWEEP_BINARY);
  const std::string index = markedIndex("setuid", 4);
  const std::string cleaned = cleanedIndex(index);
  struct {
    const char* name;
    uid_t runAs;
    Identity before;
    Identity after;
  } cases[] = {
      {"root", 0, {4321, 4322, 06755}, {4321, 4322, 06755}},
      {"another user", 4321, {0, 0, 06755}, {4321, 4321, 0755}},
  };
  for (const auto& test : cases) {
    harness::TempDir place;
    ASSERT_EQ(chmod(place.path().c_str(), 0777), 0);
    if (test.runAs != 0) {
      for (const std::string& why :
           {harness::unreachableBy(test.runAs, test.runAs, program.path(), X_OK),
            harness::unreachableBy(test.runAs, test.runAs, place.path(), W_OK | X_OK)}) {
        if (!why.empty()) GTEST_SKIP() << "the program or its directory: " << why;
      }
    }
    std::string path = place.file("in.idx");
    harness::writeFile(path, index);
    ASSERT_EQ(chown(path.c_str(), test.before.owner, test.before.group), 0);
    ASSERT_EQ(chmod(path.c_str(), test.before.mode), 0);
    harness::ProgramRun over{{path}, {}, "y\n"};
    uid_t user = test.runAs;
    over.inChild = [user] {
      if (user == 0) return;
      if (setgid(user) != 0 || setuid(user) != 0) _exit(125);
    };
    auto result = harness::runProgram(program.path(), over);
    EXPECT_EQ(result.status, 0) << test.name << result.output;
    EXPECT_EQ(harness::readFile(path), cleaned) << test.name;
    Identity now = identityOf(path);
    EXPECT_EQ(now.owner, test.after.owner) << test.name;
    EXPECT_EQ(now.group, test.after.group) << test.name;
    EXPECT_EQ(now.mode, test.after.mode) << test.name;
    EXPECT_EQ(namesIn(place.path()), std::vector<std::string>{"in.idx"}) << test.name;
  }
}

// A name that is a symbolic link: the file it leads to is cleaned, the link stays, and the
// temporary file lies (and goes) in that file's directory.
TEST(CleanerSurroundings, IndexOrOutFileThatIsASymbolicLink) {
  const std::string index = markedIndex("linked", 4);
  harness::ProgramRun over{{"link.idx"}, {}, "y\n"};
  over.prepare = [&](const std::string& dir) {
    ASSERT_EQ(mkdir((dir + "/data").c_str(), 0755), 0);
    harness::writeFile(dir + "/data/in.idx", index);
    ASSERT_EQ(symlink("data/in.idx", (dir + "/link.idx").c_str()), 0);
  };
  auto inPlace = korsweep(over);
  EXPECT_EQ(inPlace.status, 0) << inPlace.output;
  EXPECT_EQ(inPlace.files, (Files{{"data/in.idx", cleanedIndex(index)}}));

  harness::TempDir place;
  harness::writeFile(place.file("in.idx"), index);
  harness::writeFile(place.file("real.idx"), kOld);
  ASSERT_EQ(symlink("real.idx", place.file("out.idx").c_str()), 0);
  auto named = korsweep({{place.file("in.idx"), place.file("out.idx")}});
  EXPECT_EQ(named.status, 0) << named.output;
  EXPECT_EQ(harness::readTree(place.path()),
            (Files{{"in.idx", index}, {"real.idx", cleanedIndex(index)}}));
  char text[64] = {};
  EXPECT_EQ(readlink(place.file("out.idx").c_str(), text, sizeof text - 1), 8);
  EXPECT_STREQ(text, "real.idx");
}

ino_t inodeOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A name under /dev/ is written directly, whatever it is (here a regular file of /dev/shm, which
// keeps its inode); an index named there is not cleaned in place.
TEST(CleanerSurroundings, NamesUnderDevAreWrittenDirectlyAndNoIndexThereIsReplaced) {
  std::string out = "/dev/shm/korsweep-test-out-" + std::to_string(getpid());
  std::string in = "/dev/shm/korsweep-test-in-" + std::to_string(getpid());
  int probe = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (probe < 0) GTEST_SKIP() << "no /dev/shm to write in";
  close(probe);
  const std::string index = markedIndex("dev", 4);
  harness::writeFile(in, index);
  ino_t outBefore = inodeOf(out);
  ino_t inBefore = inodeOf(in);
  auto named = korsweep({{"in.idx", out}, {{"in.idx", index}}});
  auto over = korsweep({{in}, {}, "y\n"});
  std::string outText = harness::readFile(out);
  std::string inText = harness::readFile(in);
  ino_t outAfter = inodeOf(out);
  ino_t inAfter = inodeOf(in);
  unlink(out.c_str());
  unlink(in.c_str());
  EXPECT_EQ(named.status, 0) << named.output;
  EXPECT_EQ(outText, cleanedIndex(index));
  EXPECT_EQ(outAfter, outBefore);
  EXPECT_EQ(over.status, 1);
  EXPECT_EQ(over.output, kBanner + kQuestion + "\nopen error: output file " + in +
                             ": cannot replace a file named through /dev or /proc\n");
  EXPECT_EQ(inText, index);
  EXPECT_EQ(inAfter, inBefore);
}

// Standard output a pipe nobody reads: SIGPIPE is ignored, so the writes fail, the run goes on and
// writes its out-file, and ends with status 1.
TEST(CleanerSurroundings, StandardOutputAPipeWithoutReader) {
  const std::string index = markedIndex("sigpipe", 64);
  harness::ProgramRun named{{"in.idx", "out.idx"}, {{"in.idx", index}, {"out.idx", kOld}}};
  named.inChild = [] {
    ::signal(SIGPIPE, SIG_DFL);
    int ends[2];
    if (pipe(ends) != 0) _exit(125);
    close(ends[0]);
    dup2(ends[1], 1);
  };
  auto result = korsweep(named);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.files, (Files{{"in.idx", index}, {"out.idx", cleanedIndex(index)}}));
}

// An out-file that is a FIFO is written directly, and stays a FIFO.
TEST(CleanerSurroundings, OutFileThatIsAFifo) {
  const std::string index = markedIndex("fifo", 256);
  std::string received;
  harness::ProgramRun named{{"in.idx", "out.fifo"}, {{"in.idx", index}}};
  named.prepare = [](const std::string& dir) {
    ASSERT_EQ(mkfifo((dir + "/out.fifo").c_str(), 0600), 0);
  };
  named.whileRunning = [&](pid_t, const std::string& dir) {
    int fifo = open((dir + "/out.fifo").c_str(), O_RDONLY);
    ASSERT_GE(fifo, 0);
    char block[65536];
    ssize_t got;
    while ((got = read(fifo, block, sizeof block)) > 0) received.append(block, got);
    close(fifo);
    struct stat info;
    ASSERT_EQ(lstat((dir + "/out.fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"in.idx", "out.fifo"}));
  };
  auto result = korsweep(named);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(received == cleanedIndex(index));
  EXPECT_EQ(result.files, (Files{{"in.idx", index}}));
}

}  // namespace

namespace {

// Another program writes the index while the cleaner cleans it: it appends lines, or rewrites a
// piece of its middle. The cleaner is held at its first console line after the output is made (a
// pipe that holds the banner and the question and no more), so that the writer comes between
// the open and the end. The run fails as for a read failure, the index keeps what the writer
// wrote, an out-file keeps its text, and no temporary file stays.
TEST(CleanerSurroundings, IndexChangedByAnotherWriterDuringTheRun) {
  const std::string index = markedIndex("changing", 256);
  const std::string appended = "LATE.ZIP  1  1994-06-01  Appended meanwhile\r\n";
  for (bool inPlace : {true, false}) {
    for (bool append : {true, false}) {
      std::string where = std::string(inPlace ? "in place, " : "into out.idx, ") +
                          (append ? "appended" : "rewritten");
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      ASSERT_EQ(fcntl(ends[1], F_SETPIPE_SZ, 4096), 4096);
      std::string shownFirst = kBanner + (inPlace ? kQuestion : "");
      std::string filler(4096 - shownFirst.size() - (inPlace ? 1 : 0), '.');
      ASSERT_EQ(write(ends[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
      harness::ProgramRun run{{"in.idx"}, {{"in.idx", index}}, "y\n"};
      if (!inPlace) {
        run.args.push_back("out.idx");
        run.files["out.idx"] = kOld;
      }
      // An old time, so that any write moves it on however coarse the clock.
      run.prepare = [](const std::string& dir) {
        struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/in.idx").c_str(), old, 0), 0);
      };
      run.inChild = [ends] {
        dup2(ends[1], 1);
        close(ends[0]);
        close(ends[1]);
      };
      std::string written;
      run.whileRunning = [&](pid_t, const std::string& dir) {
        close(ends[1]);
        const std::string prefix = inPlace ? "KORSWEEP." : "out.idx.";
        for (int tries = 0; tries < 10000 && !hasTemporary(dir, prefix); ++tries) usleep(1000);
        EXPECT_TRUE(hasTemporary(dir, prefix)) << where;
        int file = open((dir + "/in.idx").c_str(), O_WRONLY | (append ? O_APPEND : 0));
        ASSERT_GE(file, 0);
        std::string text = append ? appended : std::string("REWRITTEN");
        off_t at = append ? 0 : static_cast<off_t>(index.size() / 2);
        ssize_t put = append ? write(file, text.data(), text.size())
                             : pwrite(file, text.data(), text.size(), at);
        EXPECT_EQ(put, static_cast<ssize_t>(text.size()));
        close(file);
        char block[8192];
        ssize_t got;
        while ((got = read(ends[0], block, sizeof block)) > 0) written.append(block, got);
      };
      harness::ProgramResult result = korsweep(run);
      close(ends[0]);
      std::string changed = index;
      if (append) {
        changed += appended;
      } else {
        changed.replace(index.size() / 2, 9, "REWRITTEN");
      }
      EXPECT_EQ(result.status, 1) << where;
      EXPECT_EQ(written, filler + shownFirst + (inPlace ? "\n" : "") +
                             "Cleaning in.idx ...\nError reading file in.idx: file changed during "
                             "the run\n")
          << where;
      Files expected{{"in.idx", changed}};
      if (!inPlace) expected["out.idx"] = kOld;
      EXPECT_TRUE(result.files == expected) << where;
    }
  }
}

}  // namespace
