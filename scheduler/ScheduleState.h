#pragma once
// The global state of a run of the pass-schedule program, one instance of
// each record, all defined here. ResetScheduleState() puts every record back
// to its start-of-run value (tests call it before each case).
#include <cstdint>
#include <string>

#include "base/FixedText.h"
#include "elements/ElementFormat.h"
#include "host/Files.h"
#include "model/Observer.h"
#include "scheduler/CatalogueState.h"
#include "search/Schedule.h"

struct ScheduleConfig {
  std::int16_t ClockOffsetHours = 0;  // hours added to the clock hour for the default window
  bool ListElementSets = false;       // site headers list the marked element sets
  bool ReportToFile = false;          // the report also goes to SCHEDULE.OUT
  FixedText<3> DataDrive;
  FixedText<30> DataDirectory;
  FixedText<30> ObserverFileName;
  FixedText<30> ElementFileName;
  bool MarkVisible = false;            // visible passes show "VIS" in the report
  bool VisibleOnly = false;            // only visible passes are listed
  OrbitModel Model = OrbitModel::Sgp;  // the ninth line: "SGP4", or "SGP" or blank
};

// The site being scheduled, as read from its observer-database line. The
// derived position values the model uses live in the model's site record.
struct ObservingSite {
  FixedText<20> SiteName;
  FixedText<10> SiteLatitudeText;
  FixedText<11> SiteLongitudeText;
  std::int16_t SiteHeightMetres = 0;
  double SiteLatitude = 0.0;  // radians, north positive
};

struct ObservingWindow {
  FixedText<16> StartTimeText;
  FixedText<16> StopTimeText;
  double WindowStart = 0.0;  // JulianDate
  double WindowStop = 0.0;   // JulianDate
};

struct ObservingConditions {
  double MinimumElevation = 0.0;  // radians
  double MaskAngle = 0.0;         // radians
  double MinimumDuration = 0.0;   // days
};

struct SearchProgress {
  std::int16_t SpinnerPhase = 0;   // 0..3, never reset after start-up
  FixedText<11> PreviousPassDate;  // date text of the last pass line written
};

extern ScheduleConfig Config;
extern TextFile ReportFile;    // SCHEDULE.OUT, open when Config.ReportToFile
extern TextFile ObserverFile;  // the chosen .OBS file
extern ObservingSite Site;
// The current site's values for the orbit model's observer.
extern SiteValues SiteGeometry;
extern ObservingWindow Window;
extern ObservingConditions Conditions;
extern SearchProgress Progress;

void ResetScheduleState();
// DataDrive and DataDirectory as the one prefix the data files are found under.
std::string DataDirectoryPath();
