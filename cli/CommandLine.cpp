/*
 * Parses the arguments into one Command and runs its job on the standard streams; the job's result
 * is the exit code.
 */
#include "cli/CommandLine.h"

#include <ctime>
#include <iostream>

#include "cli/BatchRun.h"
#include "cli/Init.h"
#include "cli/Options.h"
#include "cli/TrackRun.h"

namespace {

ClockReading UtcClock() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  // tm counts years from 1900 and months from 0: 126 and 0 give 2026 and 1.
  return ClockReading{
      utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, 0};
}

}  // namespace

int RunZenplanCommandLine(int argc, char* const* argv) {
  Command command = ParseZenplanArguments(argc, argv);
  switch (command.Kind) {
    case CommandKind::Help:
      // Flushed before the stream is tested, so a failed write, as on a full disk, returns 1.
      std::cout << ZenplanUsage() << std::flush;
      return std::cout ? 0 : 1;
    case CommandKind::Version:
      std::cout << ZenplanVersion() << std::flush;
      return std::cout ? 0 : 1;
    case CommandKind::UsageError:
      std::cerr << UsageErrorLine(command.Error) << '\n';
      return 2;
    case CommandKind::Batch:
      return RunBatch(command.Batch, UtcClock(), std::cout, std::cerr);
    case CommandKind::Track:
      return RunTrack(command.Batch, std::cout, std::cerr);
    case CommandKind::Init:
      return InitDirectory(command.InitDirectory, std::cout, std::cerr);
    // Runs nothing here and returns 0 below.
    case CommandKind::Screens:
      break;
  }
  return 0;
}
