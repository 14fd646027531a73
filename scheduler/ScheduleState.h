#pragma once
// The global state of a run of the pass-schedule program, one instance of
// each record, all defined here. ResetScheduleState() puts every record back
// to its start-of-run value (tests call it before each case).
#include <cstdint>

#include "elements/ElementFormat.h"
#include "host/Files.h"
#include "base/FixedText.h"

struct ScheduleConfig {
  std::int16_t ClockOffsetHours = 0;   // hours added to the clock hour for the default window
  bool ListElementSets = false;        // site headers list the marked element sets
  bool ReportToFile = false;           // the report also goes to SCHEDULE.OUT
  FixedText<3> DataDrive;
  FixedText<30> DataDirectory;
  FixedText<30> ObserverFileName;
  FixedText<30> ElementFileName;
};

// The site being scheduled, as read from its observer-database line. The
// derived position values the model uses live in the model's site record.
struct ObservingSite {
  FixedText<20> SiteName;
  FixedText<10> SiteLatitudeText;
  FixedText<11> SiteLongitudeText;
  std::int16_t SiteHeightMetres = 0;
  double SiteLatitude = 0.0;   // radians, north positive
};

constexpr int CatalogueCapacity = 162;

// Arrays are indexed 1..CatalogueCapacity; index 0 is unused.
struct SatelliteCatalogue {
  std::int16_t CatalogueCount = 0;
  NameText11 EntryName[CatalogueCapacity + 1];
  ElementLineText EntryLine1[CatalogueCapacity + 1];
  ElementLineText EntryLine2[CatalogueCapacity + 1];
  std::int16_t EntryColour[CatalogueCapacity + 1] = {};
  bool EntrySelected[CatalogueCapacity + 1] = {};
  std::int16_t SelectedCount = 0;
};

constexpr int SelectionPageSize = 54;

struct SelectionState {
  std::int16_t SelectionPage = 0;
  std::int16_t PageFirstIndex = 0;
  std::int16_t PageEntryCount = 0;
  std::int16_t RowsPerColumn = 1;
};

struct ObservingWindow {
  FixedText<16> StartTimeText;
  FixedText<16> StopTimeText;
  double WindowStart = 0.0;   // JulianDate
  double WindowStop = 0.0;    // JulianDate
};

struct ObservingConditions {
  double MinimumElevation = 0.0;  // radians
  double MaskAngle = 0.0;         // radians
  double MinimumDuration = 0.0;   // days
};

struct PassRecord {
  double RiseTime = 0.0;          // JulianDate, upward crossing of the mask angle
  double ClosestTime = 0.0;       // JulianDate of maximum elevation (ToC)
  double ClosestAzimuth = 0.0;    // radians, 0..2pi
  double ClosestElevation = 0.0;  // radians
  double SetTime = 0.0;           // JulianDate, downward crossing of the mask angle
  FixedText<3> VisibilityNote;    // "NRS" or three blanks
  std::int16_t NextPass = 0;      // next slot in the chain; 0 ends it
};

constexpr int PassSlots = CatalogueCapacity + 1;  // slot 0 is the list head

struct PassList {
  PassRecord Slot[PassSlots];
  std::int16_t PassCount = 0;
  double SearchStart = 0.0;  // JulianDate: interval of the next maximum search
  double SearchEnd = 0.0;
};

struct SearchProgress {
  bool RootNotBracketed = false;
  std::int16_t SpinnerPhase = 0;     // 0..3, never reset after start-up
  FixedText<11> PreviousPassDate;    // date text of the last pass line written
};

extern ScheduleConfig Config;
extern TextFile ReportFile;     // SCHEDULE.OUT, open when Config.ReportToFile
extern TextFile ObserverFile;   // the chosen .OBS file
extern ObservingSite Site;
extern SatelliteCatalogue Catalogue;
extern SelectionState Selection;
extern ObservingWindow Window;
extern ObservingConditions Conditions;
extern PassList Passes;
extern SearchProgress Progress;

void ResetScheduleState();
