/*
 * The handler only stores a number for the run to act on. HoldStopSignals must come first: it
 * blocks both signals and builds the mask that ppoll swaps in. One arriving during work stays
 * pending until the next sleep.
 */
#include "host/StopSignals.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>

namespace {

volatile sig_atomic_t Noted = 0;
sigset_t SleepMask;  // the mask while sleeping: the stop signals let in

void Note(int signalNumber) { Noted = signalNumber; }

}  // namespace

void HoldStopSignals() {
  for (int signalNumber : {SIGINT, SIGTERM}) {
    struct sigaction action {};
    action.sa_handler = Note;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
  }
  sigset_t stops, previous;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &stops, &previous);
  // Removed even if the caller had them blocked already.
  sigdelset(&previous, SIGINT);
  sigdelset(&previous, SIGTERM);
  SleepMask = previous;
}

int StopSignalNoted() { return Noted; }

bool SleepUnlessStopped(std::chrono::steady_clock::time_point wake) {
  using Clock = std::chrono::steady_clock;
  for (;;) {
    auto left = std::max(wake - Clock::now(), Clock::duration::zero());
    auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timespec wait{static_cast<time_t>(nanoseconds / 1000000000),
                  static_cast<long>(nanoseconds % 1000000000)};
    ::ppoll(nullptr, 0, &wait, &SleepMask);
    if (Noted != 0) return false;
    // The time left was taken before the wait, so a full sleep returns on the next pass; another
    // signal's early wake sleeps again.
    if (left == Clock::duration::zero()) return true;
  }
}
