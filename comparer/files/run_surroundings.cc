#include "comparer/files/run_surroundings.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korven {

namespace {

constexpr int kSlots = 4;
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,    SIGQUIT, SIGTERM, SIGALRM, SIGUSR1,
    SIGUSR2,   SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGSYS,
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
};

// The descriptors open at the start, as far as they are noted; a higher one counts as open at
// the start when it is open at all, since the program's own files take the lowest free ones.
constexpr int kNotedDescriptors = 1024;
bool openedAtStart[kNotedDescriptors];
bool startNoted = false;

// The ending signals, SIGRTMIN to SIGRTMAX included, each given to `each`.
template <typename Each>
void forEachEndingSignal(Each each) {
  for (int signal : kEndingSignals) each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

// Fixed storage, so that the handler needs no allocation and never sees a name half written.
char temporaryNames[kSlots][PATH_MAX];
volatile sig_atomic_t slotState[kSlots];  // 0 free, 1 named, 2 the file exists

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  forEachEndingSignal([&](int signal) { sigaddset(&set, signal); });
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

// One poll tells every descriptor it is given: a closed one answers POLLNVAL. It takes no more
// than the limit of open files, and those above the limit are asked one by one.
void noteStartDescriptors() {
  struct rlimit limit;
  int polled = kNotedDescriptors;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < static_cast<rlim_t>(polled)) {
    polled = static_cast<int>(limit.rlim_cur);
  }
  struct pollfd probes[kNotedDescriptors];
  for (int descriptor = 0; descriptor < polled; ++descriptor)
    probes[descriptor] = {descriptor, 0, 0};
  bool answered = poll(probes, static_cast<nfds_t>(polled), 0) >= 0;
  for (int descriptor = 0; descriptor < kNotedDescriptors; ++descriptor) {
    openedAtStart[descriptor] = answered && descriptor < polled
                                    ? (probes[descriptor].revents & POLLNVAL) == 0
                                    : fcntl(descriptor, F_GETFD) >= 0;
  }
  startNoted = true;
}

}  // namespace

void prepareProcess() {
  noteStartDescriptors();
  for (int descriptor = 0; descriptor <= 2; ++descriptor) openOnNull(descriptor);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = removeTemporariesAndEnd;
  action.sa_mask = endingSignals();
  action.sa_flags = SA_RESTART;
  forEachEndingSignal([&](int signal) {
    struct sigaction previous;
    // A signal its starter ignores (nohup, say) stays ignored.
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
    sigaction(signal, &action, nullptr);
  });
  struct sigaction ignore;
  std::memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, nullptr);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool openAtStart(int descriptor) {
  if (descriptor < 0) return false;
  // Without prepareProcess (a test's own process), what is open now.
  if (!startNoted || descriptor >= kNotedDescriptors) return fcntl(descriptor, F_GETFD) >= 0;
  return openedAtStart[descriptor];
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
