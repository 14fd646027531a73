#pragma once
// zenplan --batch: the schedule of every site from the options alone, with
// no screen, key or configuration file.
#include <ostream>

#include "cli/Options.h"
#include "host/Host.h"

// Messages go to errors, the schedule to output (or to options.OutputFile,
// which is replaced only once complete). utcNow stands in for the clock
// (the default window). Returns the exit code.
int RunBatch(const BatchOptions& options, const ClockReading& utcNow, std::ostream& output,
             std::ostream& errors);
