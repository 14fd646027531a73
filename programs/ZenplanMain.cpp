// Entry of the pass-schedule program: the full-screen program without
// arguments, the command line with them.
#include "cli/CommandLine.h"
#include "host/Host.h"
#include "scheduler/ZenplanRun.h"

int main(int argc, char** argv) {
  if (argc > 1) return RunZenplanCommandLine(argc, argv);
  UseTerminalBackend();
  RunZenplan();
  EndProgram(0);
}
