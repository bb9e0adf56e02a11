// What a run needs of its process: standard descriptors that are open, and signals that remove
// the run's temporary files before they end the program.
#pragma once

#include <signal.h>

#include <string>

namespace korsweep {

// Notes the descriptors open at the start, then opens descriptors 0, 1 and 2 on /dev/null when
// they are closed, so that no file of the run takes their place; makes the signals that end a
// program (hangup, interrupt, quit, termination, the timers, the user and real-time signals, a
// CPU limit and the like) remove the registered temporary files and then end it by the same
// signal; ignores SIGXFSZ and SIGPIPE, so that a write over the file-size limit or to a pipe
// without a reader fails and is reported.
void prepareProcess();

// Whether the descriptor was open when the program started, before prepareProcess opened any.
bool openAtStart(int descriptor);

// Blocks the signals that end a run for its lifetime, so that the table below and the files
// it names change together, and a group of renames happens whole. Nests.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// The fixed table of temporary names that a signal removes. Change it only with the signals
// held. rememberTemporary stores the name before the file is created and returns its slot, or
// -1 with errno EMFILE when no slot is free and ENAMETOOLONG when the name does not fit;
// armTemporary says the file now exists.
int rememberTemporary(const std::string& name);
void armTemporary(int slot);
void releaseTemporary(int slot);
void forgetTemporary(const std::string& name);

}  // namespace korsweep
