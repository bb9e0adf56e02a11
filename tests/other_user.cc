/*
 * Copies a program to where other users may run it, and tests a user's access to a path in a
 * forked child, which sends its errno, or 0, back through a pipe.
 */
#include "tests/other_user.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace harness {

ReachableCopy::ReachableCopy(const std::string& program) : path_(dir_.file("program")) {
  writeFile(path_, readFile(program));
  if (chmod(dir_.path().c_str(), 0755) != 0 || chmod(path_.c_str(), 0755) != 0) {
    throw std::runtime_error("cannot open " + dir_.path() + " to other users");
  }
}

std::string unreachableBy(uid_t user, gid_t group, const std::string& path, int mode) {
  int report[2];
  if (pipe(report) != 0) return "no pipe for the child's answer";
  pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    int error = 0;
    // The groups are changed before the user, since after setuid to an ordinary user the process
    // may no longer change them.
    if (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0 ||
        access(path.c_str(), mode) != 0) {
      error = errno;
    }
    if (write(report[1], &error, sizeof error) != sizeof error) _exit(1);
    _exit(0);
  }
  // Unless the parent closes its own write end, the read below would block forever on a child that
  // dies without answering.
  close(report[1]);
  int error = -1;
  bool answered = read(report[0], &error, sizeof error) == sizeof error;
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!answered) return "the child that tried it gave no answer";
  if (error == 0) return "";
  return "user " + std::to_string(user) + " cannot reach " + path + ": " + std::strerror(error);
}

}  // namespace harness
