#include "scheduler/ScheduleState.h"

ScheduleConfig Config;
TextFile ReportFile;
TextFile ObserverFile;
ObservingSite Site;
SatelliteCatalogue Catalogue;
SelectionState Selection;
ObservingWindow Window;
ObservingConditions Conditions;
PassList Passes;
SearchProgress Progress;

void ResetScheduleState() {
  Config = ScheduleConfig{};
  CloseText(ReportFile);
  CloseText(ObserverFile);
  ReportFile = TextFile{};
  ObserverFile = TextFile{};
  Site = ObservingSite{};
  Catalogue = SatelliteCatalogue{};
  Selection = SelectionState{};
  Window = ObservingWindow{};
  Conditions = ObservingConditions{};
  Passes = PassList{};
  Progress = SearchProgress{};
  ResetElementDates();
}
