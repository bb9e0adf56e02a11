#include "comparer/files/run_surroundings.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korven {

namespace {

constexpr int kSlots = 4;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Fixed storage, so that the handler needs no allocation and never sees a name half written.
char temporaryNames[kSlots][PATH_MAX];
volatile sig_atomic_t slotState[kSlots];  // 0 free, 1 named, 2 the file exists

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

void removeTemporariesAndEnd(int signal) {
  int kept = errno;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slotState[slot] == 2) ::unlink(temporaryNames[slot]);
  }
  errno = kept;
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
}

void openOnNull(int descriptor) {
  if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) return;
  // The lower descriptors are open by now, so the lowest free one is this one.
  int opened = ::open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
  if (opened >= 0 && opened != descriptor) {
    dup2(opened, descriptor);
    ::close(opened);
  }
}

}  // namespace

void prepareProcess() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) openOnNull(descriptor);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = removeTemporariesAndEnd;
  action.sa_mask = endingSignals();
  action.sa_flags = SA_RESTART;
  for (int signal : kEndingSignals) {
    struct sigaction previous;
    // A signal its starter ignores (nohup, say) stays ignored.
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

SignalsHeld::SignalsHeld() {
  sigset_t set = endingSignals();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

int rememberTemporary(const std::string& name) {
  int slot = 0;
  while (slot < kSlots && slotState[slot] != 0) ++slot;
  if (slot == kSlots) {
    errno = EMFILE;
    return -1;
  }
  if (name.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(temporaryNames[slot], name.c_str(), name.size() + 1);
  slotState[slot] = 1;
  return slot;
}

void armTemporary(int slot) {
  slotState[slot] = 2;
}

void releaseTemporary(int slot) {
  slotState[slot] = 0;
}

void forgetTemporary(const std::string& name) {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (slotState[slot] != 0 && name == temporaryNames[slot]) slotState[slot] = 0;
  }
}

}  // namespace korven
