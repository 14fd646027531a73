// The offer to bring the element files up to date by running the updater
// before a catalogue is chosen.
#include "scheduler/Launcher.h"

#include <string>

#include "console/ConsoleHelpers.h"
#include "host/Host.h"
#include "host/KeyCodes.h"
#include "scheduler/Catalogue.h"

namespace {

void WriteStartFailure(int code) {
  GoToXY(41, 2);
  TextColour(Yellow);
  if (code == ErrFileNotFound) {
    WriteLine("Program ZENRENEW.EXE not found!");
  } else if (code == ErrNotEnoughMemory) {
    WriteLine("Not enough memory!");
  } else {
    WriteLine("Unknown error " + std::to_string(code) + " -- report!");
  }
}

}  // namespace

void OfferUpdate() {
  GoToXY(1, 5);
  WriteText("Update satellite databases? ");
  if (!AskYesNo()) {
    GoToXY(1, 5);
    ClearToEndOfLine();
    return;
  }

  // Only whether the updater started matters; its own exit code is not ours
  // to judge. It is looked for beside this program's own executable, never
  // in the working directory, which may hold any downloaded file.
  int code = ExecuteProgram("ZENRENEW.EXE");
  if (code != 0) WriteStartFailure(code);

  GoToXY(1, 24);
  ClearToEndOfLine();
  TextColour(LightGrey);
  WriteText("<Processing complete, press any key to continue>");
  HideCursor();
  // An extended key is one key press: take its scan code too, so that it
  // does not reach the file picker as a cursor move.
  if (ReadKey() == KeyExtended) ReadKey();

  ClearScreen();
  WriteCatalogueTitle();
}
