#pragma once
// The one owner of the signals whose default ends a program (the faults
// excepted, which the runtime reports): each removes the temporaries of the
// files still being written, lets the terminal go when a backend holds it,
// and then ends the program as the signal would have.
#include <signal.h>

// Installs the end handler on every end signal still at its default; one
// ignored by whoever started the program (nohup) stays ignored, and one a
// runtime took (a profiler's timer) stays its own. Safe to call again.
void WatchEndSignals();

// What the end handler does before the program ends, after the temporaries
// are gone: async-signal-safe only (the terminal backend gives the terminal
// back). nullptr: nothing.
void SetEndSignalHook(void (*hook)());

// Every end signal, for a mask that holds them off for a moment.
sigset_t EndSignalSet();
