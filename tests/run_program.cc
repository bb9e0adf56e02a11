/*
 * Starts a program in a child process with its standard streams tied to files in a scratch
 * directory, waits for it and turns what it leaves on disk into a result. The hooks run in a fixed
 * order around the fork: prepare before it, inChild and whileRunning after it, afterRun last. The
 * address-space sweep repeats such runs through its caller's function.
 */
#include "tests/run_program.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/temp_dir.h"

namespace harness {

// Close-on-exec: the program starts with no descriptor of the harness's but the three it is given.
static int openOrDie(const std::string& path, int flags) {
  int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  return fd;
}

ProgramResult runProgram(const std::string& binary, const ProgramRun& run) {
  TempDir scratch;
  // A subdirectory, so that the files behind the three streams do not turn up in result.files.
  std::string work = scratch.file("work");
  mkdir(work.c_str(), 0755);
  for (const auto& [name, content] : run.files) writeFile(work + "/" + name, content);
  writeFile(scratch.file("stdin"), run.input);
  if (run.prepare) run.prepare(work);

  int in = openOrDie(scratch.file("stdin"), O_RDONLY);
  int out = openOrDie(scratch.file("stdout"), O_WRONLY | O_CREAT | O_TRUNC);
  int err = openOrDie(scratch.file("stderr"), O_WRONLY | O_CREAT | O_TRUNC);

  // Built before the fork, so the child need not allocate; the pointers borrow from binary and
  // run.args.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const auto& arg : run.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.c_str()) != 0) _exit(126);
    // dup2 leaves close-on-exec off on the copy, so the program keeps it across execv.
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (run.inChild) run.inChild();
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(in);
  close(out);
  close(err);
  if (run.whileRunning) run.whileRunning(pid, work);
  int raw = 0;
  waitpid(pid, &raw, 0);

  ProgramResult result;
  // A program killed by SIGKILL (9) gives 137.
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  result.output = readFile(scratch.file("stdout"));
  result.errors = readFile(scratch.file("stderr"));
  result.files = readTree(work);
  if (run.afterRun) run.afterRun(work);
  return result;
}

bool forEachTightAddressSpaceLimit(
    ProgramRun run, const std::function<ProgramResult(const ProgramRun&)>& program,
    const std::function<void(const std::string& where, const ProgramResult&)>& check) {
  // Replaces any inChild the caller set, in this function's own copy of run.
  auto limitedTo = [&](rlim_t kilobytes) {
    run.inChild = [kilobytes] {
      struct rlimit limit = {kilobytes << 10, kilobytes << 10};
      setrlimit(RLIMIT_AS, &limit);
    };
    return program(run);
  };
  rlim_t start = 1024;
  while (start < (256u << 10) && limitedTo(start).status == 127) start += 256;
  if (start >= (256u << 10)) return false;
  // Starts at the last limit that failed, unless the first one tried already worked; 1024 KiB in
  // steps of 8 make 128 runs.
  for (rlim_t kilobytes = start - 256; kilobytes < start + 768; kilobytes += 8) {
    ProgramResult result = limitedTo(kilobytes);
    if (result.status == 127 && result.output.empty()) continue;  // the loader found too little
    check(std::to_string(kilobytes) + " KiB: " + result.output + result.errors, result);
  }
  return true;
}

}  // namespace harness
