// Both programs on a pseudo-terminal and on pipes: what they take of standard input (a byte at a
// time, never past the line they use, the answer's line drained) and what a name's control
// characters become on the screen (one '?' each, C1 controls included, UTF-8 left whole).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/run_program.h"
#include "tests/temp_dir.h"

namespace {

using Files = std::map<std::string, std::string>;

const std::string kSweepBanner =
    "\nKORSWEEP index-cleaner/KORVEN companion-program, version 2.1\n\n";
const std::string kQuestion = "Overwrite input file (Y|N)? ";
const std::string kMarked = "Directory /pub/a\r\n**NEW** B.ZIP  2  1994-02-02  New\r\n";
const std::string kCleaned = "Directory /pub/a\r\nB.ZIP  2  1994-02-02  New\r\n";

struct TerminalRun {
  bool started = false;
  int status = -1;
  std::string shown;      // every byte the program wrote to the terminal
  int pendingInput = -1;  // bytes typed and left unread when it ended
};

// Runs the program in dir as the session leader of a fresh pseudo-terminal (canonical input,
// no echo, output as written, TERM=xterm), with typed waiting as input.
TerminalRun onTerminal(const std::string& binary, const std::vector<std::string>& args,
                       const std::string& dir, const std::string& typed) {
  TerminalRun run;
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  std::string slave = ptsname(master);
  // Held open, so that what is left unread stays in the terminal after the program ends.
  int held = open(slave.c_str(), O_RDWR | O_NOCTTY);
  struct termios mode;
  if (held < 0 || tcgetattr(held, &mode) != 0) return run;
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tcsetattr(held, TCSANOW, &mode);
  struct winsize size = {24, 80, 0, 0};
  ioctl(held, TIOCSWINSZ, &size);
  if (!typed.empty() &&
      write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    return run;
  }
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    int tty = open(slave.c_str(), O_RDWR);
    if (tty < 0 || chdir(dir.c_str()) != 0) _exit(126);
    for (int descriptor = 0; descriptor <= 2; ++descriptor) dup2(tty, descriptor);
    if (tty > 2) close(tty);
    setenv("TERM", "xterm", 1);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  run.started = pid > 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int raw = 0;
  bool ended = false;
  for (;;) {
    struct pollfd ready = {master, POLLIN, 0};
    if (poll(&ready, 1, 20) > 0 && (ready.revents & POLLIN)) {
      char block[4096];
      ssize_t got = read(master, block, sizeof block);
      if (got > 0) {
        run.shown.append(block, static_cast<size_t>(got));
        continue;
      }
    }
    if (ended) break;
    ended = waitpid(pid, &raw, WNOHANG) == pid;
    if (!ended && std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &raw, 0);
      break;
    }
  }
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  ioctl(held, FIONREAD, &run.pendingInput);
  close(held);
  close(master);
  return run;
}

// "maybe" and Enter at the question: the answer is the "y", the rest of the line is read and
// dropped, so nothing is left for the shell that reads the terminal next.
TEST(TerminalInput, AnswerLineIsDrainedOnATerminal) {
  struct {
    std::string typed;
    int status;
    std::string asked;
    std::string index;
  } cases[] = {
      {"maybe\n", 0, kQuestion + kQuestion + kQuestion + "\n", kCleaned},
      {"no way\n", 1, kQuestion, kMarked},
      {"  yes\n", 0, kQuestion + "\n", kCleaned},
  };
  for (const auto& test : cases) {
    harness::TempDir place;
    harness::writeFile(place.file("in.idx"), kMarked);
    TerminalRun run = onTerminal(KORSWEEP_BINARY, {"in.idx"}, place.path(), test.typed);
    if (!run.started) GTEST_SKIP() << "no pseudo-terminal to be had";
    EXPECT_EQ(run.status, test.status) << test.typed;
    EXPECT_EQ(run.pendingInput, 0) << test.typed;
    EXPECT_EQ(run.shown.substr(0, kSweepBanner.size() + test.asked.size()),
              kSweepBanner + test.asked)
        << test.typed;
    EXPECT_EQ(harness::readTree(place.path()), (Files{{"in.idx", test.index}})) << test.typed;
  }
}

// The same on a pipe: the cleaner takes the answer's line and KORVEN its description lines, and
// what follows stays in the pipe for the next reader.
TEST(TerminalInput, WhatFollowsTheLastLineUsedStaysInAPipe) {
  const std::string rest = "what the next program reads\n";
  struct {
    const char* binary;
    std::vector<std::string> args;
    std::string typed;
  } cases[] = {
      {KORSWEEP_BINARY, {"in.idx"}, "maybe not\n"},
      {KORSWEEP_BINARY, {"in.idx"}, "n\n"},
      {KORVEN_BINARY, {"older.idx", "newer.idx", "out.idx", "/C@%"}, "get next time\nsome time\n"},
  };
  for (const auto& test : cases) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string typed = test.typed + rest;
    ASSERT_EQ(write(ends[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(ends[1]);
    harness::ProgramRun run{test.args,
                            {{"in.idx", kMarked},
                             {"older.idx", "Directory /pub/a\r\n"},
                             {"newer.idx", "Directory /pub/a\r\nB.ZIP 2\r\n"}}};
    int from = ends[0];
    run.inChild = [from] { dup2(from, 0); };
    harness::ProgramResult result = harness::runProgram(test.binary, run);
    std::string left(256, '\0');
    ssize_t got = read(ends[0], left.data(), left.size());
    close(ends[0]);
    left.resize(static_cast<size_t>(std::max<ssize_t>(got, 0)));
    EXPECT_EQ(left, rest) << test.typed << result.output;
  }
}

// Control characters of names on the terminal: bytes 0 to 31 and 127, C1 controls as bytes and
// as UTF-8 (C2 80 to C2 9F) each one '?'; other UTF-8 characters and other bytes as they are.
TEST(TerminalInput, ControlCharactersOfNamesAreMasked) {
  const std::string name =
      "a\x9b"
      "b\xc2\x9b"
      "c\xc3\xa9"
      "d\xff"
      "e\x1b"
      "f\xc2"
      "g\x7f.idx";
  const std::string masked =
      "a?b?c\xc3\xa9"
      "d\xff"
      "e?f\xc2"
      "g?.idx";
  harness::TempDir place;
  TerminalRun swept = onTerminal(KORSWEEP_BINARY, {name}, place.path(), "y\n");
  if (!swept.started) GTEST_SKIP() << "no pseudo-terminal to be had";
  EXPECT_EQ(swept.status, 1);
  EXPECT_NE(swept.shown.find("open error: input file " + masked + ": No such file or directory\n"),
            std::string::npos)
      << swept.shown;

  // A directory name from an index, in the progress row and in the new index's messages.
  harness::writeFile(place.file("older.idx"), "Directory /pub/x\r\nA.ZIP 1\r\n");
  harness::writeFile(place.file("newer.idx"), "Directory /pub/" + name + "\r\nA.ZIP 1\r\n");
  TerminalRun compared =
      onTerminal(KORVEN_BINARY, {"older.idx", "newer.idx", "out.idx"}, place.path(), "");
  EXPECT_EQ(compared.status, 0) << compared.shown;
  EXPECT_NE(compared.shown.find("/PUB/A?B?C\xc3\xa9"
                                "D\xff"
                                "E?F\xc2"
                                "G?.IDX"),
            std::string::npos)
      << compared.shown;
  for (const std::string& shown : {swept.shown, compared.shown}) {
    EXPECT_EQ(shown.find('\x9b'), std::string::npos);
    EXPECT_EQ(shown.find('\x7f'), std::string::npos);
  }
}

}  // namespace
