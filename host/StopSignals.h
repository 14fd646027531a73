#pragma once
// For a run that ends itself on Ctrl-C and SIGTERM (the live tracking): the
// two are noted instead of ending the program at once, and held back except
// while the run sleeps, so each is seen between two steps and the run can
// close its connections in order.
#include <chrono>

// Takes SIGINT and SIGTERM over; the other end signals keep their handler.
void HoldStopSignals();
// 0, or the stop signal noted (SIGINT or SIGTERM).
int StopSignalNoted();
// Sleeps until the moment or a stop signal, false on the signal. Looks at
// the signals at least once even when the moment has passed, so a run that
// is behind still sees them.
bool SleepUnlessStopped(std::chrono::steady_clock::time_point wake);
