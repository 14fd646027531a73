#pragma once
// zenplan --track: the next passes of one satellite followed live from the
// first site, a line a second, the rotator pointed through rotctld and the
// rig tuned through rigctld.
#include <ostream>

#include "cli/Options.h"

// Lines go to output, messages to errors. Returns the exit code: 0 done,
// 130 after Ctrl-C, 143 after SIGTERM, 1 when no pass is found, 2 a usage
// error, or that of an input file.
int RunTrack(const BatchOptions& options, std::ostream& output, std::ostream& errors);
