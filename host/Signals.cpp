/*
 * One walk over the end signals feeds both the mask and the installation, so the two cannot
 * differ. The handler cleans up, runs the hook, then raises the same signal under its default
 * action. The parent process thus sees a death by that signal.
 */
#include "host/Signals.h"

#include "host/Files.h"

namespace {

constexpr int FixedEndSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE,
                                   SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF,
                                   SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,    SIGSTKFLT};

template <typename Each>
void ForEachEndSignal(Each each) {
  for (int s : FixedEndSignals) each(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
}

// Read by the handler: set once before the handlers, or while they are held.
void (*volatile EndHook)() = nullptr;

// The mask blocks the raised signal while this runs, so it stays pending and ends the program on
// return.
void OnEndSignal(int signalNumber) {
  RemoveUnfinishedTemporaries();
  if (void (*hook)() = EndHook) hook();
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

}  // namespace

sigset_t EndSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  ForEachEndSignal([&](int s) { sigaddset(&set, s); });
  return set;
}

void SetEndSignalHook(void (*hook)()) { EndHook = hook; }

void WatchEndSignals() {
  struct sigaction action {};
  action.sa_mask = EndSignalSet();
  action.sa_handler = OnEndSignal;
  ForEachEndSignal([&](int s) {
    struct sigaction before {};
    if (::sigaction(s, nullptr, &before) != 0) return;
    if (before.sa_handler != SIG_DFL && before.sa_handler != OnEndSignal) return;
    ::sigaction(s, &action, nullptr);
  });
}
