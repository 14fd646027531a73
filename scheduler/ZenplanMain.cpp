// Entry of the pass-schedule program.
#include "host/Host.h"
#include "scheduler/ZenplanRun.h"

int main() {
  UseTerminalBackend();
  RunZenplan();
  EndProgram(0);
}
