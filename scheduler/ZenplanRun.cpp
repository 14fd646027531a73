#include "scheduler/ZenplanRun.h"

#include "host/Host.h"
#include "scheduler/Catalogue.h"
#include "scheduler/ObserverDatabase.h"
#include "scheduler/PassSearch.h"
#include "scheduler/ScheduleState.h"
#include "scheduler/Selection.h"
#include "scheduler/Startup.h"
#include "scheduler/WindowScreens.h"

namespace {

constexpr int ChoicePauseMs = 1000;

}  // namespace

void ChooseDatabases() {
  SelectObserverDatabase();
  Delay(ChoicePauseMs);
  LoadCatalogue(DataDirectoryPath(), Config.ElementFileName);
  Delay(ChoicePauseMs);
  SelectSatellites();
}

void RunZenplan() {
  StartProgram();
  ChooseDatabases();
  AskObservingWindow();
  AskObservingConditions();
  ClearScreen();
  // The end test comes after each line, so the first line is always read.
  // An empty or all-blank line is no site: it gets neither passes nor a page.
  do {
    if (ReadNextSite()) {
      ScheduleSite();
      if (Config.ReportToFile) WriteFileText(ReportFile, "\f");
    }
  } while (!TextEof(ObserverFile));
  FinishProgram();
}
