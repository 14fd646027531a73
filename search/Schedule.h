#pragma once
// The records that flow from the pass search to the writers: what is asked
// (sites, element sets, window, conditions, model, visibility) and what comes
// back (each site's passes in schedule order, with the search's messages in
// the places a one-list run writes them). Both front ends fill a
// ScheduleRequest; every writer reads a SiteSchedule.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/FixedText.h"
#include "elements/ElementSetRecord.h"

enum class OrbitModel { Sgp, Sgp4 };

class OutputZone;

struct RequestSite {
  FixedText<20> Name;
  FixedText<10> LatitudeText;  // as the observer file spells it (report header)
  FixedText<11> LongitudeText;
  std::int16_t HeightMetres = 0;
  double Latitude = 0.0;   // radians, north positive
  double Longitude = 0.0;  // radians east, 0..2pi
  double HeightKm = 0.0;
};

struct ScheduleRequest {
  std::vector<RequestSite> Sites;
  std::vector<RequestElementSet> ElementSets;  // in file order; the search takes every one listed
  FixedText<16> StartText;                     // window texts as the report header shows them
  FixedText<16> StopText;
  double WindowStart = 0.0;  // Julian date, UTC
  double WindowStop = 0.0;
  double MinimumElevation = 0.0;  // radians
  double MaskAngle = 0.0;         // radians
  double MinimumDuration = 0.0;   // days
  bool ListElementSets = false;
  OrbitModel Model = OrbitModel::Sgp;
  bool Visibility = false;      // compute lit flags and visible spans
  double TwilightLimit = -6.0;  // degrees of Sun elevation
  bool MarkVisible = false;     // the report writes "VIS" where a visible pass has no note
  bool VisibleOnly = false;     // only the visible passes are listed
  int Jobs = 0;                 // worker threads; 0 means every core
  // By element set: the standard magnitude (1000 km, phase angle 90
  // degrees); not a number, or no entry, where none is known.
  std::vector<double> StandardMagnitudes;
  const OutputZone* Zone = nullptr;  // the clock the writers show; null: UTC
  bool Ranges = false;               // range and range rate at rise, closest approach and set
  double FrequencyHz = 0.0;          // downlink the Doppler fields are given for; 0: none
  double TrackStepSeconds = 0.0;     // above 0: each pass carries its points at this step
};

struct LookPoint {
  double Time = 0.0;       // Julian date
  double Azimuth = 0.0;    // radians, 0..2pi from north through east
  double Elevation = 0.0;  // radians
};

struct PassVisibility {
  bool RiseLit = false, ClosestLit = false, SetLit = false;
  double SunElevation = 0.0;  // radians, at the site at closest approach
  bool Visible = false;       // the visible span is not empty
  double VisibleStart = 0.0;  // Julian dates; meaningful when Visible
  double VisibleEnd = 0.0;
  // The satellite's direction at the span's ends, radians; meaningful when
  // Visible and the search could place it there (else not a number).
  double VisibleStartAzimuth = 0.0, VisibleStartElevation = 0.0;
  double VisibleEndAzimuth = 0.0, VisibleEndElevation = 0.0;
  // The brightest magnitude within the span and its time: not a number
  // without a standard magnitude or a visible span.
  double Magnitude = std::numeric_limits<double>::quiet_NaN();
  double MagnitudeTime = 0.0;
};

// The satellite's place at a point of a pass, km from the Earth's centre in
// the model's inertial frame, when the search has it.
struct SatellitePlace {
  bool Known = false;
  double Km[3] = {0.0, 0.0, 0.0};
};
struct PassPlaces {
  SatellitePlace Rise, Closest, Set;
};

// The site's distance to the satellite and its rate of change (positive
// when receding) at a moment; NaN where the model gave no position.
struct StationPoint {
  double Time = 0.0;       // Julian date
  double Azimuth = 0.0;    // radians, 0..2pi from north through east
  double Elevation = 0.0;  // radians
  double RangeKm = std::numeric_limits<double>::quiet_NaN();
  double RangeRateKmPerS = std::numeric_limits<double>::quiet_NaN();
};
struct PassRanges {
  StationPoint Rise, Closest, Set;
};

struct ScheduledPass {
  std::size_t ElementSet = 0;  // index into ScheduleRequest::ElementSets
  LookPoint Rise, Closest, Set;
  FixedText<3> Note;                // "NRS" or three blanks
  PassVisibility Visibility;        // filled when the request asks for it
  PassRanges Ranges;                // filled when the request asks for them
  std::vector<StationPoint> Track;  // rise to set at the request's track step, when asked
};

// One entry of a site's schedule: a pass line, or a message of the search
// (an iteration limit) written where a one-list run would write it.
struct ScheduleEntry {
  bool IsMessage = false;
  ScheduledPass Pass;
  std::string Message;
};

// A satellite whose search the model ended (SGP4's own errors): named on
// standard error in batch mode, never a line of the schedule.
struct SearchWarning {
  std::size_t ElementSet = 0;
  double Time = 0.0;  // Julian date where the model failed
  std::string Reason;
};

struct SiteSchedule {
  std::size_t Site = 0;  // index into ScheduleRequest::Sites
  std::vector<ScheduleEntry> Entries;
  std::vector<SearchWarning> Warnings;
  bool Planned = false;    // the entries are one antenna's plan
  double PlanValue = 0.0;  // its value: weight x seconds, summed
};

// Marking or keeping visible passes needs their visibility as well.
inline bool VisibilityWanted(const ScheduleRequest& request) {
  return request.Visibility || request.MarkVisible || request.VisibleOnly;
}

// The search of every site of a request, on request.Jobs threads (0: every
// core, or ZEN_JOBS when set): one SiteSchedule per site, in site order.
std::vector<SiteSchedule> SearchSchedule(const ScheduleRequest& request);
