#pragma once
// Element sets and sites for search requests built in the tests.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "elements/ElementNumbers.h"
#include "scheduler/ObserverDatabase.h"
#include "scheduler/ScreenReport.h"
#include "search/Schedule.h"
#include "tests/scheduler/OrbitFixtures.h"

// A set from its two lines, with its numbers as the batch reader fills them
// (no epoch where the lines do not read).
inline RequestElementSet SetOf(std::string_view name, std::string_view line1,
                               std::string_view line2) {
  RequestElementSet set;
  set.ReportName = name;
  set.Name = std::string(name);
  set.Line1 = line1;
  set.Line2 = line2;
  if (!MeanElementsFromLines(set.Line1.View(), set.Line2.View(), set.Numbers))
    set.Numbers.EpochJulian = std::nan("");
  return set;
}

inline RequestElementSet SetOf(std::string_view name, const OrbitElements& o) {
  auto [line1, line2] = ElementLines(o);
  return SetOf(name, line1, line2);
}

// The site of one observer-database line, as the full-screen run reads it.
inline RequestSite SiteOf(std::string_view line) {
  SetSiteFromLine(line);
  return CurrentSiteRequest().Sites[0];
}

// Varied near-Earth sets, every fifth one a copy of the one before under
// another number, so that pairs rise at the same instant.
inline std::vector<RequestElementSet> VariedSets(int count) {
  std::vector<RequestElementSet> sets;
  OrbitElements o;
  for (int i = 1; i <= count; ++i) {
    if (i % 5 != 0) {
      o.InclinationDeg = (i * 37) % 101;
      o.NodeDeg = (i * 113) % 360;
      o.PerigeeDeg = (i * 71) % 360;
      o.MeanAnomalyDeg = (i * 29) % 360;
      o.Eccentricity = ((i * 13) % 200) * 1e-4;
      o.RevsPerDay = 11.0 + ((i * 7) % 55) * 0.1;
      o.HalfMeanMotionRate = ((i * 3) % 10) * 1e-5;
    }
    o.Number = 40000 + i;
    sets.push_back(SetOf("VARIED", o));
  }
  return sets;
}
