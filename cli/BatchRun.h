#pragma once
// zenplan --batch: the schedule of every site from the options alone, with
// no screen, key or configuration file.
#include <ostream>
#include <string>
#include <vector>

#include "cli/Options.h"
#include "host/Host.h"

// Messages go to errors, the schedule to output (or to options.OutputFile,
// which is replaced only once complete). utcNow stands in for the clock
// (the default window). Returns the exit code.
int RunBatch(const BatchOptions& options, const ClockReading& utcNow, std::ostream& output,
             std::ostream& errors);

// The sites of options.SitesFile and the element sets of options.ElementFiles
// that select chooses (selectOption names it in the error), into the
// request. 0, or the exit code
// after one line on errors.
int LoadRequestInputs(const BatchOptions& options, const std::vector<std::string>& select,
                      const std::string& selectOption, ScheduleRequest& request,
                      std::ostream& errors);
