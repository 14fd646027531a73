/*
 * Holds the run's shared records and resets them together with the catalogue.
 */
#include "scheduler/ScheduleState.h"

ScheduleConfig Config;
TextFile ReportFile;
TextFile ObserverFile;
ObservingSite Site;
SiteValues SiteGeometry;
ObservingWindow Window;
ObservingConditions Conditions;
SearchProgress Progress;

void ResetScheduleState() {
  Config = ScheduleConfig{};
  // Closed first, since the assignments below overwrite the file records.
  CloseText(ReportFile);
  CloseText(ObserverFile);
  ReportFile = TextFile{};
  ObserverFile = TextFile{};
  Site = ObservingSite{};
  SiteGeometry = SiteValues{};
  ResetCatalogueState();
  Window = ObservingWindow{};
  Conditions = ObservingConditions{};
  Progress = SearchProgress{};
  ResetElementDates();
}

// No separator is added; the parts must bring their own.
std::string DataDirectoryPath() { return Config.DataDrive.Str() + Config.DataDirectory.Str(); }
