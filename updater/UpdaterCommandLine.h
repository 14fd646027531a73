#pragma once
// The command line of zenrenew: nothing for the full-screen program,
// --help, --version, or --batch with its options.
#include <string>

#include "updater/UpdaterBatch.h"

enum class UpdaterCommandKind { Screens, Help, Version, Batch, Error };

struct UpdaterCommand {
  UpdaterCommandKind Kind = UpdaterCommandKind::Screens;
  UpdaterBatchOptions Batch;
  std::string Error;  // for Error: the one line that says what is wrong
};

UpdaterCommand ParseUpdaterCommandLine(int argc, char* const argv[]);
// The usage text of --help, and the line --version prints.
const char* UpdaterUsage();
std::string UpdaterVersionLine();
