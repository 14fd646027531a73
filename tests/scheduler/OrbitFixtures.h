#pragma once
// Element sets, sites and the screens' schedule as records for the
// pass-search and report tests.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/Observer.h"
#include "model/Sgp.h"
#include "scheduler/ObserverDatabase.h"
#include "scheduler/PassSearch.h"
#include "scheduler/ScheduleState.h"
#include "tests/TestSupport.h"

// Catalogue entry i (from 1), marked, with CatalogueCount at least i.
inline void PutEntry(int i, std::string_view name, std::string_view line1, std::string_view line2,
                     bool marked = true) {
  Catalogue.EntryName[i] = name;
  Catalogue.EntryLine1[i] = line1;
  Catalogue.EntryLine2[i] = line2;
  Catalogue.EntrySelected[i] = marked;
  if (Catalogue.CatalogueCount < i) Catalogue.CatalogueCount = static_cast<std::int16_t>(i);
}

inline void PutEntry(int i, std::string_view name, const OrbitElements& o, bool marked = true) {
  auto [line1, line2] = ElementLines(o);
  PutEntry(i, name, line1, line2, marked);
}

// Real element sets of the sample data, one per orbit kind.
inline constexpr std::string_view IssLine1 =
    "1 25544U 98067A   26354.51782528  .00016717  00000-0  30270-3 0  9995";
inline constexpr std::string_view IssLine2 =
    "2 25544  51.6390 150.2113 0004015  60.1520 300.0117 15.50377579585237";
inline constexpr std::string_view Noaa15Line1 =
    "1 25338U 98030A   26354.10115440  .00000190  00000-0  97415-4 0  9997";
inline constexpr std::string_view Noaa15Line2 =
    "2 25338  98.5520  10.4497 0009624 120.1140 240.1007 14.26802155462186";
inline constexpr std::string_view Lageos1Line1 =
    "1 08820U 76039A   26353.51006134  .00000006  00000-0  00000+0 0  9988";
inline constexpr std::string_view Lageos1Line2 =
    "2 08820 109.8381 158.2742 0044712 233.0417 126.6352  6.38664567 22917";

// Site lines of the observer database format.
inline constexpr std::string_view Greenwich = "Royal Obs Greenwich 00 51 28 40 N 000 00 05 W   47";
inline constexpr std::string_view SidingSpring =
    "Siding Spring Obs   00 31 16 24 S 149 03 52 E 1165";

struct RecordedPass {
  int Index;
  double Rise, Closest, Azimuth, Elevation, Set;
  std::string Note;
};

// The current site's schedule as the screens search it, a record per pass
// line (messages left out), Index the catalogue index.
inline std::vector<RecordedPass> ScheduledPasses() {
  const CurrentSiteSchedule found = SearchCurrentSite();
  std::vector<RecordedPass> passes;
  for (const ScheduleEntry& entry : found.Schedule.Entries) {
    if (entry.IsMessage) continue;
    const ScheduledPass& p = entry.Pass;
    passes.push_back({found.CatalogueIndex[p.ElementSet], p.Rise.Time, p.Closest.Time,
                      p.Closest.Azimuth, p.Closest.Elevation, p.Set.Time, p.Note.Str()});
  }
  return passes;
}

// Azimuth and elevation (radians) of the prepared satellite from the current
// site at t, worked out here from the model directly.
inline void DirectionAt(double t, double& azimuth, double& elevation) {
  Vector4 satellite, velocity, site;
  PropagateSGP(LoadedElements, t, satellite, velocity);
  ObserverPosition(LoadedElements, SiteGeometry, t, site);
  double range;
  LookAngles(SiteGeometry, satellite, site, azimuth, elevation, range);
}

// The elevation (radians) of the prepared satellite from the current site
// at t.
inline double ElevationAt(double t) {
  double azimuth, elevation;
  DirectionAt(t, azimuth, elevation);
  return elevation;
}
