// Entry of the element-set updater.
#include "console/ConsoleHelpers.h"
#include "host/Host.h"
#include "updater/UpdaterProgram.h"

int main() {
  UseTerminalBackend();
  // The updater's Yes/No question returns at once; its pauses are its own.
  AskYesNoStyle = YesNoStyle::NoPause;
  UpdateAllFiles();
  EndProgram(0);
}
