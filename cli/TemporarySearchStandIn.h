#pragma once
// TEMPORARY: stands in for formats/Report.h until the pass search and its
// report writer are merged; deleted together with TemporarySearchStandIn.cpp.
#include <ostream>

#include "base/FixedText.h"
#include "search/Schedule.h"

struct ReportDates {
  FixedText<11> PreviousPassDate;
};

void WriteReportPage(const ScheduleRequest& request, const SiteSchedule& schedule, ReportDates& dates,
                     std::ostream& out);
