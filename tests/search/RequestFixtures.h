#pragma once
// Element sets and sites for search requests built in the tests.
#include <cmath>
#include <string>
#include <string_view>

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
