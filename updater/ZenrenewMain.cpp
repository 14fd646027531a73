// Entry of the element-set updater: the full-screen program, or with
// options its batch mode, help and version.
#include <cstdio>
#include <iostream>

#include "console/ConsoleHelpers.h"
#include "host/Files.h"
#include "host/Host.h"
#include "host/Signals.h"
#include "updater/UpdaterCommandLine.h"
#include "updater/UpdaterProgram.h"

namespace {

int RunBatch(const UpdaterBatchOptions& options) {
  // Batch mode has no terminal to give back; an end signal still takes the
  // half-written temporaries with it.
  WatchEndSignals();
  try {
    return RunUpdaterBatch(options, std::cout, std::cerr);
  } catch (const ProgramEnded& end) {
    // A run-time error: said on one line, its number the exit code.
    std::cout.flush();
    RemoveUnfinishedTemporaries();
    if (!LastEndMessage().empty()) std::cerr << LastEndMessage() << '\n';
    return end.ExitCode;
  }
}

}  // namespace

int main(int argc, char** argv) {
  UpdaterCommand command = ParseUpdaterCommandLine(argc, argv);
  switch (command.Kind) {
    case UpdaterCommandKind::Help:
      std::cout << UpdaterUsage();
      return 0;
    case UpdaterCommandKind::Version:
      std::cout << UpdaterVersionLine() << '\n';
      return 0;
    case UpdaterCommandKind::Error:
      std::cerr << command.Error << '\n';
      return 2;
    case UpdaterCommandKind::Batch:
      return RunBatch(command.Batch);
    case UpdaterCommandKind::Screens:
      break;
  }
  UseTerminalBackend();
  // The updater's Yes/No question returns at once; its pauses are its own.
  AskYesNoStyle = YesNoStyle::NoPause;
  UpdateAllFiles();
  EndProgram(0);
}
